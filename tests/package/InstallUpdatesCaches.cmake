# Installs the build without a package into a fresh prefix, as `cmake --install build --prefix DIR`
# does, and checks that the desktop's caches were brought up to date by each tool the system has:
# cmake -DBUILD_DIR=... -DPREFIX=... -P InstallUpdatesCaches.cmake
file(REMOVE_RECURSE ${PREFIX})
unset(ENV{DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(check
        "update-mime-database;share/mime/mime.cache"
        "update-desktop-database;share/applications/mimeinfo.cache"
        "gtk-update-icon-cache;share/icons/hicolor/icon-theme.cache")
    list(GET check 0 program)
    list(GET check 1 cache)
    find_program(${program}_path ${program})
    if(${program}_path AND NOT EXISTS ${PREFIX}/${cache})
        message(FATAL_ERROR "${program} did not make ${PREFIX}/${cache}")
    endif()
endforeach()
file(READ ${PREFIX}/share/mime/globs2 globs)
if(NOT globs MATCHES "application/x-ozmel-test:\\*\\.ozt")
    message(FATAL_ERROR "the test file type is not in ${PREFIX}/share/mime/globs2")
endif()
