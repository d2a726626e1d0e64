# KALNOR_QT_PRIVATE: whether Qt's private headers (Debian package qt6-base-private-dev) can be
# used through Qt6::GuiPrivate, as a few tests do to reach what Qt keeps inside.
# From Qt 6.9 on the private module is a package of its own. Before, Qt6::GuiPrivate is defined
# with Qt6::Gui whether its headers are installed or not, naming their folders as paths (Qt 6.4)
# or as generator expressions (Qt 6.8). The module counts as usable when a program that includes
# one of its headers builds and links against it; since CMake stops the whole configure when an
# imported target it generates names a folder or a target that is not there, that is looked at
# first.
include_guard(GLOBAL)

# Whether TARGET and the private targets it links name only folders that exist (one that a
# generator expression names counts whatever its condition) and only targets that are defined.
function(kalnor_private_target_complete target result)
  set(queue ${target})
  set(seen ${target})
  while(queue)
    list(POP_FRONT queue t)
    get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS dirs)
      string(REGEX REPLACE "^\\$<.*:([^:]*)>$" "\\1" dir "${dir}")
      if(dir AND NOT dir MATCHES "\\$<" AND NOT EXISTS "${dir}")
        set(${result} OFF PARENT_SCOPE)
        return()
      endif()
    endforeach()
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib MATCHES "\\$<" OR NOT lib MATCHES "::")
        continue()
      endif()
      if(NOT TARGET ${lib})
        set(${result} OFF PARENT_SCOPE)
        return()
      endif()
      if(lib MATCHES "Private$" AND NOT lib IN_LIST seen)
        list(APPEND queue ${lib})
        list(APPEND seen ${lib})
      endif()
    endforeach()
  endwhile()
  set(${result} ON PARENT_SCOPE)
endfunction()

if(Qt6_VERSION VERSION_GREATER_EQUAL 6.9)
  find_package(Qt6 QUIET OPTIONAL_COMPONENTS GuiPrivate)
endif()
set(KALNOR_QT_PRIVATE OFF)
if(TARGET Qt6::GuiPrivate)
  kalnor_private_target_complete(Qt6::GuiPrivate _kalnor_qt_private_complete)
  if(_kalnor_qt_private_complete)
    try_compile(KALNOR_QT_PRIVATE SOURCES ${PROJECT_SOURCE_DIR}/tests/common/qt_private_check.cpp
                LINK_LIBRARIES Qt6::GuiPrivate CXX_STANDARD 20 NO_CACHE)
  endif()
endif()
set(KALNOR_QT_PRIVATE_MISSING
    "Qt's private headers not found (package qt6-base-private-dev; scripts/deps test)")
