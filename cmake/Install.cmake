# Where `cmake --install` puts the programs and what makes them desktop programs: the menu entries,
# the software centres' descriptions, the icons of the hicolor theme, the file types of tests and
# results, the manual pages and the copyright. Each file belongs to one of two components, which the
# Debian packages are made of: `teacher` (ozmel, ozmel-tool, the file types) and `student`
# (ozmel-student); no file is in both.
include(GNUInstallDirs)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(teacher_id ru.tez.Ozmel)
set(student_id ru.tez.OzmelStudent)

install(TARGETS ozmel ozmel-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT teacher)
install(TARGETS ozmel-student RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT student)

# The menu entry and the software centres' description of one window program. The description links
# its screenshot (packaging/screenshots/PROGRAM.png put up on the site) and the home page when the
# build has a home page.
function(ozmel_install_desktop_program id program component caption russian_caption)
    install(FILES ${packaging}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT ${component})
    set(OZMEL_METAINFO_WEB "")
    if(OZMEL_HOME_PAGE)
        string(REGEX REPLACE "/$" "" home ${OZMEL_HOME_PAGE})
        string(CONCAT OZMEL_METAINFO_WEB "\n"
            "  <url type=\"homepage\">${home}</url>\n"
            "  <screenshots>\n"
            "    <screenshot type=\"default\">\n"
            "      <caption>${caption}</caption>\n"
            "      <caption xml:lang=\"ru\">${russian_caption}</caption>\n"
            "      <image>${home}/screenshots/${program}.png</image>\n"
            "    </screenshot>\n"
            "  </screenshots>")
    endif()
    set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${id}.metainfo.xml)
    configure_file(${packaging}/${id}.metainfo.xml.in ${metainfo} @ONLY)
    install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${component})
endfunction()
ozmel_install_desktop_program(${teacher_id} ozmel teacher "The test editor" "Редактор теста")
ozmel_install_desktop_program(${student_id} ozmel-student student
    "Joining the teacher's computer" "Подключение к компьютеру учителя")

install(FILES ${packaging}/ozmel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ozmel.xml
    COMPONENT teacher)

# The program's picture in every size, under the name of each program's icon; the file types' icons
# go with the teacher's program, which opens them.
set(file_type_icons application-x-ozmel-test application-x-ozmel-result)
foreach(size 16 22 24 32 48 64 128 256)
    set(icon_dir ${packaging}/icons/${size})
    foreach(icon ${file_type_icons})
        install(FILES ${icon_dir}/${icon}.png DESTINATION ${icon_theme}/${size}x${size}/mimetypes
            COMPONENT teacher)
    endforeach()
    # The 64-pixel icon is the program's own picture; the other sizes are made from it or drawn.
    set(picture ${icon_dir}/ozmel.png)
    if(size EQUAL 64)
        set(picture ${PROJECT_SOURCE_DIR}/resources/app/ozmel.png)
    endif()
    install(FILES ${picture} DESTINATION ${icon_theme}/${size}x${size}/apps COMPONENT teacher)
    install(FILES ${picture} DESTINATION ${icon_theme}/${size}x${size}/apps RENAME ozmel-student.png
        COMPONENT student)
endforeach()
install(FILES ${packaging}/icons/ozmel.svg DESTINATION ${icon_theme}/scalable/apps COMPONENT teacher)
install(FILES ${packaging}/icons/ozmel.svg DESTINATION ${icon_theme}/scalable/apps RENAME ozmel-student.svg
    COMPONENT student)
foreach(icon ${file_type_icons})
    install(FILES ${packaging}/icons/${icon}.svg DESTINATION ${icon_theme}/scalable/mimetypes COMPONENT teacher)
endforeach()

# Manual pages, with the version and the release date in their headers, and the changelog, whose top
# entry names this version, are installed compressed, as Debian keeps them.
set(compressed_files)
function(ozmel_compressed source name destination component)
    set(plain ${CMAKE_CURRENT_BINARY_DIR}/compressed/${component}/${name})
    configure_file(${source} ${plain} @ONLY)
    add_custom_command(OUTPUT ${plain}.gz
        COMMAND gzip -9nkf ${plain}
        DEPENDS ${plain}
        VERBATIM)
    install(FILES ${plain}.gz DESTINATION ${destination} COMPONENT ${component})
    set(compressed_files ${compressed_files} ${plain}.gz PARENT_SCOPE)
endfunction()
ozmel_compressed(${packaging}/ozmel.1.in ozmel.1 ${CMAKE_INSTALL_MANDIR}/man1 teacher)
ozmel_compressed(${packaging}/ozmel-tool.1.in ozmel-tool.1 ${CMAKE_INSTALL_MANDIR}/man1 teacher)
ozmel_compressed(${packaging}/ozmel-student.1.in ozmel-student.1 ${CMAKE_INSTALL_MANDIR}/man1 student)

# Each package's own documentation folder: the copyright in Debian's machine-readable form and the
# changelog.
foreach(package_component ozmel:teacher ozmel-student:student)
    string(REPLACE ":" ";" pair ${package_component})
    list(GET pair 0 package)
    list(GET pair 1 component)
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${package})
    install(FILES ${packaging}/copyright DESTINATION ${doc_dir} COMPONENT ${component})
    ozmel_compressed(${packaging}/changelog.in changelog ${doc_dir} ${component})
endforeach()
add_custom_target(ozmel_compressed_files ALL DEPENDS ${compressed_files})

# Installed without a package, the file types, menu entries and icons take effect only once the
# desktop's caches know them; a package's triggers do that on the target system instead. The caches
# are left out of the packages' components.
install(CODE "set(ozmel_data_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")" COMPONENT desktop_caches)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/UpdateDesktopCaches.cmake COMPONENT desktop_caches)
