# Run by `cmake --install` after the files are in place (ozmel_data_dir is the installed data
# folder): brings the desktop's caches of file types, menu entries and icons up to date with what
# was installed, with each tool that the system has. Nothing runs while staging into DESTDIR for a
# package, whose triggers do it on the target system.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
foreach(update
        "update-mime-database;${ozmel_data_dir}/mime"
        "update-desktop-database;-q;${ozmel_data_dir}/applications"
        "gtk-update-icon-cache;-q;-t;-f;${ozmel_data_dir}/icons/hicolor")
    list(POP_FRONT update program)
    find_program(${program}_path ${program})
    if(${program}_path)
        message(STATUS "Updating: ${program} ${update}")
        execute_process(COMMAND ${${program}_path} ${update})
    endif()
endforeach()
