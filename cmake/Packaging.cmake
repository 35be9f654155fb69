# The Debian packages, built by `cmake --build build --target package` from what the install rules put
# in place: ozmel from the `teacher` component and ozmel-student from the `student` one.
set(default_maintainer_address ozmel@example.org)
if(OZMEL_CONTACT_MAIL)
    set(default_maintainer_address ${OZMEL_CONTACT_MAIL})
endif()
set(default_maintainer "Ozmel maintainers <${default_maintainer_address}>")
set(OZMEL_PACKAGE_MAINTAINER ${default_maintainer} CACHE STRING
    "Maintainer field of the Debian packages, \"Name <address>\"")
# Build folders made before the default had an address still hold the old default.
if(OZMEL_PACKAGE_MAINTAINER STREQUAL "Ozmel maintainers")
    set_property(CACHE OZMEL_PACKAGE_MAINTAINER PROPERTY VALUE ${default_maintainer})
elseif(NOT OZMEL_PACKAGE_MAINTAINER MATCHES "^[^<]+ <[^@>]+@[^>]+>$")
    message(WARNING "OZMEL_PACKAGE_MAINTAINER needs the form \"Name <address>\": ${OZMEL_PACKAGE_MAINTAINER}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ozmel)
set(CPACK_PACKAGE_VERSION ${OZMEL_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL teacher student)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OZMEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
if(OZMEL_HOME_PAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OZMEL_HOME_PAGE})
endif()
# The libraries are found from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Beside the libraries: a Qt platform plugin to open a window at all, Qt's translations for Russian
# buttons and file choosers, and Liberation Mono, which fontconfig puts in place of the editor's and
# the viewer's default font "Courier New" with the same metrics. On a Wayland desktop Qt would
# otherwise fall back to XWayland, with a warning.
set(window_program_depends "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation")
set(window_program_recommends qt6-wayland)

set(CPACK_DEBIAN_TEACHER_PACKAGE_NAME ozmel)
# Qt's SQL drivers are plugins, which the libraries do not name: SQLite for the classroom session's
# store and the outbox of the school server, PostgreSQL for the server itself.
set(CPACK_DEBIAN_TEACHER_PACKAGE_DEPENDS "${window_program_depends}, libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_TEACHER_PACKAGE_RECOMMENDS ${window_program_recommends})
set(CPACK_DEBIAN_TEACHER_PACKAGE_SUGGESTS ozmel-student)
set(CPACK_COMPONENT_TEACHER_DESCRIPTION "knowledge testing for teachers: multiple-choice tests and results
Ozmel is the teacher's side of a knowledge-testing system. A teacher
builds multiple-choice tests with pictures and points, runs a test for a
student on the same computer with an optional time limit, looks through
stored results with their grades and a class journal, and runs one test
at once on several student computers over the local network, where the
students take it with the program of the package ozmel-student or in a
web browser. Question banks in GIFT, Aiken, Moodle XML, CSV and plain
text become tests, and tests are exported as GIFT, Moodle XML and CSV.

For remote testing the firewall must let the student computers reach
TCP port 60015 (ozmel-student) and TCP port 8080, or the port of the
setting WebPort (browsers).

The package also holds ozmel-tool, which dumps, builds and grades tests
and results and imports and exports question banks from the command
line, and the file types of tests and results. The user interface is
Russian.")

set(CPACK_DEBIAN_STUDENT_PACKAGE_NAME ozmel-student)
set(CPACK_DEBIAN_STUDENT_PACKAGE_DEPENDS ${window_program_depends})
set(CPACK_DEBIAN_STUDENT_PACKAGE_RECOMMENDS ${window_program_recommends})
set(CPACK_COMPONENT_STUDENT_DESCRIPTION "knowledge testing for students: takes a test from the teacher's computer
ozmel-student is the student's side of the Ozmel knowledge-testing
system. It joins Ozmel on the teacher's computer over the local network,
receives the test, shows it full screen with the clock when there is a
time limit, and sends the answers back. An answer given while the network
is down is kept on the student computer and sent once the teacher's
computer can be reached again. It connects to TCP port 60015 of the
teacher's computer unless told another. The user interface is Russian.

Only student computers need this package; the teacher's computer needs
the package ozmel.")

include(CPack)
