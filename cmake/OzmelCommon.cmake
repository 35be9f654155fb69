# One interface target that carries the language standard, the warnings and Qt's strict defines;
# every target of the project links it.
add_library(ozmel_common INTERFACE)
target_compile_features(ozmel_common INTERFACE cxx_std_20)
target_compile_options(ozmel_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor -Wcast-qual
    $<$<BOOL:${OZMEL_WERROR}>:-Werror>)
target_compile_definitions(ozmel_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS)

# Any undefined behaviour or memory error stops the program, so a test that meets one fails.
if(OZMEL_SANITIZE)
    target_compile_options(ozmel_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(ozmel_common INTERFACE -fsanitize=address,undefined)
endif()

# The hardening that Debian's build flags give its packages: a stack protector, checked string and
# memory functions (they need optimisation), position-independent executables, relocations made
# read-only, all resolved at start, and, where the compiler offers them, probes that keep a large
# stack frame from jumping over the guard page and control-flow protection. The sanitizer and fuzzing
# builds leave them out: the fortified functions would bypass AddressSanitizer's own checks.
set(OZMEL_HARDENED OFF)
if(NOT OZMEL_SANITIZE AND NOT OZMEL_FUZZ)
    set(OZMEL_HARDENED ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    target_compile_options(ozmel_common INTERFACE -fstack-protector-strong)
    include(CheckCXXCompilerFlag)
    foreach(flag -fstack-clash-protection -fcf-protection)
        string(MAKE_C_IDENTIFIER "OZMEL_HAS${flag}" offered)
        check_cxx_compiler_flag(${flag} ${offered})
        if(${offered})
            target_compile_options(ozmel_common INTERFACE ${flag})
        endif()
    endforeach()
    target_compile_definitions(ozmel_common INTERFACE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    target_link_options(ozmel_common INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
