# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, which Qt 6 needs),
# against the libraries scripts/windows-deps puts in build/win64-deps (or KALNOR_WIN64_DEPS).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_cross x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_cross}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_cross}-g++-posix)
set(CMAKE_RC_COMPILER ${_cross}-windres)
set(CMAKE_AR ${_cross}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_cross}-ranlib CACHE FILEPATH "")

if(NOT KALNOR_TOOLCHAIN_NO_DEPS)
  if(NOT KALNOR_WIN64_DEPS)
    if(DEFINED ENV{KALNOR_WIN64_DEPS})
      set(KALNOR_WIN64_DEPS $ENV{KALNOR_WIN64_DEPS})
    else()
      get_filename_component(KALNOR_WIN64_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/win64-deps
                             ABSOLUTE)
    endif()
  endif()
  set(KALNOR_WIN64_DEPS ${KALNOR_WIN64_DEPS} CACHE PATH "The Windows libraries (scripts/windows-deps)")
  # Try-compiles see the same folders.
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KALNOR_WIN64_DEPS)
  set(CMAKE_FIND_ROOT_PATH ${KALNOR_WIN64_DEPS}/qt6 ${KALNOR_WIN64_DEPS}/icu
                           ${KALNOR_WIN64_DEPS}/gtest /usr/${_cross})
  set(ICU_ROOT ${KALNOR_WIN64_DEPS}/icu)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's tools (moc, rcc) are the host's own, of the same version.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "")
endif()
