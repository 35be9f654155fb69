# Installs the build into a fresh staging folder, as a package build or `make install DESTDIR=...`
# would: cmake -DBUILD_DIR=... -DSTAGING=... -DPREFIX=... -P InstallTree.cmake
file(REMOVE_RECURSE ${STAGING})
set(ENV{DESTDIR} ${STAGING})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
