# appstreamcli and what its version asks of the metadata (resources/*.metainfo.xml):
#   APPSTREAMCLI             the validator, or false
#   KALNOR_APPSTREAM_STRICT  the options of a strict validation on this version
#   KALNOR_APPSTREAM_HOMEPAGE_WARNING  whether it warns that the metadata names no homepage
# The metadata names its developer the AppStream 1.0 way (<developer id><name>), which 0.16
# reports as an unknown tag; AppStream 1.0 warns of the missing homepage, and kalnor has none.
include_guard(GLOBAL)
find_program(APPSTREAMCLI appstreamcli)
set(KALNOR_APPSTREAM_STRICT --strict)
set(KALNOR_APPSTREAM_HOMEPAGE_WARNING OFF)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} --version OUTPUT_VARIABLE _appstream_version
                  ERROR_QUIET)
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" _appstream_version "${_appstream_version}")
  if(_appstream_version VERSION_LESS 1.0)
    list(APPEND KALNOR_APPSTREAM_STRICT --override=unknown-tag=pedantic)
  else()
    list(APPEND KALNOR_APPSTREAM_STRICT --override=url-homepage-missing=pedantic)
    set(KALNOR_APPSTREAM_HOMEPAGE_WARNING ON)
  endif()
endif()
