# Run by CPack on the staged package tree, before the .deb is made (CPACK_PRE_BUILD_SCRIPTS).
set(_root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${_root}/bin")
  message(FATAL_ERROR "package-finish: no staged bin folder in ${_root}")
endif()
# As Debian's own packages: no symbols, and neither the compiler's .comment nor .note section.
file(GLOB _programs "${_root}/bin/*")
foreach(_program ${_programs})
  execute_process(COMMAND "${CPACK_KALNOR_STRIP}" --strip-all --remove-section=.comment
                          --remove-section=.note "${_program}"
                  RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "package-finish: could not strip ${_program}")
  endif()
endforeach()
# file(INSTALL) would add DESTDIR, which CPack has set to this very tree.
file(MAKE_DIRECTORY "${_root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_KALNOR_OVERRIDES}" "${_root}/share/lintian/overrides/kalnor")
if(CPACK_KALNOR_HOMEPAGE_OVERRIDE)
  file(APPEND "${_root}/share/lintian/overrides/kalnor"
       "# AppStream 1.0 warns that the metadata names no homepage: kalnor has no web address yet.\n"
       "kalnor: appstream-metadata-validation-failed\n")
endif()
