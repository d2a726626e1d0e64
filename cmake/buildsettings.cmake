# The build's settings, as interface targets the project's own targets link: a library brought in
# from outside (FetchContent, a find_package'd target) is built as its authors build it.
#   kalnor_warnings    the warnings (errors with KALNOR_WERROR)
#   kalnor_hardening   as Debian hardens its packages, and Windows' equivalents
#   kalnor_sanitizers  AddressSanitizer and UndefinedBehaviorSanitizer with KALNOR_SANITIZE
#   kalnor_qt_strict   Qt without implicit conversions or what it deprecated up to 6.4
#   kalnor_qt_strict_tests  the same, but a test may make a QString from a string literal
#   kalnor_build       all but the last: what the program's code and the benchmarks link
#   kalnor_build_tests all but kalnor_qt_strict: what the tests and their helpers link
# The libraries and executables of cmake/layers.txt link kalnor_build there (cmake/layers.cmake),
# the tests through kalnor_add_test (tests/CMakeLists.txt); any other target of the project links
# one of the two itself.
include_guard(GLOBAL)

add_library(kalnor_warnings INTERFACE)
target_compile_options(kalnor_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       -Wnon-virtual-dtor -Wold-style-cast $<$<BOOL:${KALNOR_WERROR}>:-Werror>)

# Hardened as Debian builds its packages: position-independent executables, relocations made
# read-only after start-up and bound at once, a stack protector, and checked C library calls in
# optimised builds (the sanitizers intercept those calls themselves, so their builds go without).
include(CheckPIESupported)
check_pie_supported()
add_library(kalnor_hardening INTERFACE)
set_target_properties(kalnor_hardening PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)
target_compile_options(kalnor_hardening INTERFACE -fstack-protector-strong)
if(WIN32)
  # Windows' equivalents: address-space randomisation (64-bit), no execution from data pages.
  # The stack protector's runtime is linked in, so the program needs no libssp DLL.
  target_link_options(kalnor_hardening INTERFACE LINKER:--dynamicbase LINKER:--nxcompat
                      LINKER:--high-entropy-va)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libssp.a
                  OUTPUT_VARIABLE KALNOR_LIBSSP OUTPUT_STRIP_TRAILING_WHITESPACE)
  target_link_libraries(kalnor_hardening INTERFACE ${KALNOR_LIBSSP})
else()
  target_link_options(kalnor_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
if(NOT KALNOR_SANITIZE AND NOT KALNOR_FUZZ)
  target_compile_definitions(kalnor_hardening INTERFACE
                             $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

add_library(kalnor_sanitizers INTERFACE)
if(KALNOR_SANITIZE)
  # float-cast-overflow is not part of "undefined": an out-of-range double to int is caught too.
  target_compile_options(kalnor_sanitizers INTERFACE
                         -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(kalnor_sanitizers INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

# Qt without its implicit conversions and without what it deprecated up to 6.4, the oldest Qt we
# build with: a QString comes from UTF-8 or Latin-1 said so (QStringLiteral, QString::fromUtf8,
# QLatin1String), never from a bare char pointer, and a connect may not narrow an argument. Qt
# 6.4 reads the deprecation limit from QT_DISABLE_DEPRECATED_BEFORE, Qt 6.5 and later from
# QT_DISABLE_DEPRECATED_UP_TO. From Qt 6.7 on, a connect to a lambda without a context object
# does not compile (on 6.4 scripts/check-clazy finds it). The tests may still make a QString from
# a string literal (QT_RESTRICTED_CAST_FROM_ASCII), so that their tables of cases read plainly.
set(_qt_rules QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_CONTEXTLESS_CONNECT
              QT_DISABLE_DEPRECATED_BEFORE=0x060400 QT_DISABLE_DEPRECATED_UP_TO=0x060400)
add_library(kalnor_qt_strict INTERFACE)
target_compile_definitions(kalnor_qt_strict INTERFACE ${_qt_rules} QT_NO_CAST_FROM_ASCII)
add_library(kalnor_qt_strict_tests INTERFACE)
target_compile_definitions(kalnor_qt_strict_tests INTERFACE ${_qt_rules}
                           QT_RESTRICTED_CAST_FROM_ASCII)

add_library(kalnor_build INTERFACE)
target_link_libraries(kalnor_build INTERFACE kalnor_warnings kalnor_hardening kalnor_sanitizers
                      kalnor_qt_strict)
add_library(kalnor_build_tests INTERFACE)
target_link_libraries(kalnor_build_tests INTERFACE kalnor_warnings kalnor_hardening
                      kalnor_sanitizers kalnor_qt_strict_tests)
