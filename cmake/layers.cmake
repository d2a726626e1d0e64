# Each library shows the other targets its own headers and nothing else: kalnor_headers() gives
# the target an include root of its own in the build folder, holding links to just those headers
# under their paths from the top of the source tree. A target reaches "platform/os/files.h" only
# if it links the library that lists it, so an include against the layers fails to compile.
#   kalnor_headers(<target> <header>...)   headers relative to the current source folder
function(kalnor_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    get_filename_component(folder ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    if(NOT EXISTS ${root}/${path})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
