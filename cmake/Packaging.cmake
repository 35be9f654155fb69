# The Debian package, built by `cmake --build build --target package` from what the install rules put
# in place.
set(OZMEL_PACKAGE_MAINTAINER "Ozmel maintainers" CACHE STRING
    "Maintainer field of the Debian package, \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ozmel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OZMEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
if(OZMEL_HOME_PAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OZMEL_HOME_PAGE})
endif()

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "knowledge testing for teachers: multiple-choice tests and results")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ozmel is the teacher's side of a knowledge-testing system. A teacher builds multiple-choice
tests with pictures and points, runs a test for a student on the same computer with an optional
time limit, looks through a stored result with its grade, and runs one test at once on several
student computers over the local network. The user interface is Russian.

Ozmel — программа учителя в системе тестирования знаний. Учитель составляет тесты с выбором
ответа, с рисунками и баллами, проводит тестирование ученика на том же компьютере с ограничением
времени или без него, просматривает сохранённые результаты с оценкой и проводит тестирование
сразу на нескольких компьютерах учеников по локальной сети.

The package also holds ozmel-student, the program that takes a test on a student computer, and
ozmel-tool, which dumps, builds and grades tests and results from the command line.")

# The libraries are found from the programs themselves. Beside them: a Qt platform plugin to open a
# window at all, Qt's translations for Russian buttons and file choosers, and Liberation Mono, which
# fontconfig puts in place of the editor's default font "Courier New" with the same metrics.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation")

include(CPack)
