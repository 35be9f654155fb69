# Where `cmake --install` puts the programs and what makes them desktop programs: the menu entries,
# the icons of the hicolor theme, the file types of tests and results and the manual page.
include(GNUInstallDirs)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

install(TARGETS ozmel ozmel-student ozmel-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/ozmel.desktop ${packaging}/ozmel-student.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

install(FILES ${packaging}/ozmel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ozmel.xml)

set(file_type_icons application-x-ozmel-test application-x-ozmel-result)
foreach(size 16 22 24 32 48 64 128 256)
    set(icon_dir ${packaging}/icons/${size})
    foreach(icon ${file_type_icons})
        install(FILES ${icon_dir}/${icon}.png DESTINATION ${icon_theme}/${size}x${size}/mimetypes)
    endforeach()
    # The 64-pixel icon is the program's own picture; the other sizes are made from it or drawn.
    if(size EQUAL 64)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/app/ozmel.png DESTINATION ${icon_theme}/64x64/apps)
    else()
        install(FILES ${icon_dir}/ozmel.png DESTINATION ${icon_theme}/${size}x${size}/apps)
    endif()
endforeach()
install(FILES ${packaging}/icons/ozmel.svg DESTINATION ${icon_theme}/scalable/apps)
foreach(icon ${file_type_icons})
    install(FILES ${packaging}/icons/${icon}.svg DESTINATION ${icon_theme}/scalable/mimetypes)
endforeach()

# Manual pages are installed compressed, as Debian keeps them.
set(man_page ${CMAKE_CURRENT_BINARY_DIR}/ozmel-tool.1)
add_custom_command(OUTPUT ${man_page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/ozmel-tool.1 ${man_page}
    COMMAND gzip -9nf ${man_page}
    DEPENDS ${packaging}/ozmel-tool.1
    VERBATIM)
add_custom_target(ozmel_man_pages ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
