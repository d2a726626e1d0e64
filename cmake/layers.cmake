# The layers, said once in cmake/layers.txt: which of the project's libraries each one uses.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/buildsettings.cmake)

# Each library shows the other targets its own headers and nothing else: kalnor_headers() gives
# the target an include root of its own in the build folder, holding links to just those headers
# under their paths from the top of the source tree. A target reaches "platform/os/files.h" only
# if it links the library that lists it, so an include against the layers fails to compile.
# Where no link can be made (Windows without the right to make symbolic links), the header is
# copied, and copied again whenever it changes.
#   kalnor_headers(<target> <header>...)   headers relative to the current source folder
function(kalnor_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    set(link ${root}/${path})
    get_filename_component(folder ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} points_to)
      if(NOT points_to STREQUAL source) # a link into a source tree since moved
        file(REMOVE ${link})
      endif()
    endif()
    if(NOT EXISTS ${link} AND NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${source} ${link} SYMBOLIC COPY_ON_ERROR)
    endif()
    if(NOT IS_SYMLINK ${link})
      file(COPY_FILE ${source} ${link} ONLY_IF_DIFFERENT)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# kalnor_link_layers(): links each library and program of cmake/layers.txt to the libraries the
# table says it uses, and to the build's settings (kalnor_build). Called once every one of them
# is made; a row whose target this build does not make is an error, except in the fuzz build,
# which makes only the layers the evaluator needs.
function(kalnor_link_layers)
  set(table ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines)
  set(names)
  set(library)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line MATCHES "^[ \t]*$")
      continue()
    endif()
    string(STRIP "${line}" words)
    string(REGEX REPLACE "[ \t]+" ";" words "${words}")
    if(NOT line MATCHES "^[ \t]")
      list(POP_FRONT words library)
      list(POP_FRONT words folder_${library})
      list(APPEND names ${library})
      set(uses_${library})
      set(inside_${library})
      set(open_${library} ON)
    elseif(NOT library)
      message(FATAL_ERROR "${table}: a continued line before the first library")
    endif()
    foreach(word IN LISTS words)
      if(word STREQUAL "|")
        set(open_${library} OFF)
      elseif(open_${library})
        list(APPEND uses_${library} ${word})
      else()
        list(APPEND inside_${library} ${word})
      endif()
    endforeach()
  endforeach()

  set(below ${names})
  foreach(library IN LISTS names)
    list(POP_FRONT below)
    foreach(used IN LISTS uses_${library} inside_${library})
      if(NOT used IN_LIST below)
        message(FATAL_ERROR "${table}: ${library} uses ${used}, which is not a library listed "
                            "below it")
      endif()
    endforeach()
    if(NOT TARGET ${library})
      if(KALNOR_FUZZ)
        continue()
      endif()
      message(FATAL_ERROR "${table}: this build makes no target ${library}")
    endif()
    # The arrows are the table's alone: a library of the project linked by the target's own
    # CMakeLists would be one scripts/check-layers does not know.
    get_target_property(linked ${library} LINK_LIBRARIES)
    get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
    foreach(other IN LISTS linked interface)
      if(other MATCHES "^kalnor_" AND TARGET ${other})
        message(FATAL_ERROR "${library} links ${other} outside cmake/layers.txt: write the "
                            "arrow in the table instead")
      endif()
    endforeach()
    get_target_property(type ${library} TYPE)
    get_target_property(source ${library} SOURCE_DIR)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT source STREQUAL
                                                  "${PROJECT_SOURCE_DIR}/${folder_${library}}")
      message(FATAL_ERROR "${table}: ${library} is made in ${source}, not in "
                          "${folder_${library}}")
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${library} INTERFACE ${uses_${library}})
    elseif(type STREQUAL "EXECUTABLE")
      target_link_libraries(${library} PRIVATE ${uses_${library}} ${inside_${library}}
                            kalnor_build)
    else()
      target_link_libraries(${library} PUBLIC ${uses_${library}}
                            PRIVATE ${inside_${library}} kalnor_build)
    endif()
  endforeach()
endfunction()
