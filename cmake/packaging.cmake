# Debian package of kalnor: `make package`, which runs `cpack -G DEB` in a Release build
# configured for the prefix /usr (preset package): the program decides from its compiled-in
# install folder whether it is an installed copy, so the package's binary must be built for
# the folder the package puts it in. Everything the install rules put under the prefix goes
# into the one package kalnor.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalnor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kalnor developers")
set(CPACK_PACKAGE_CONTACT "${KALNOR_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "formula calculator with a Japanese user interface")
# The extended description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "A small resident desktop calculator (数式電卓 かるのる) that evaluates
typed arithmetic expressions with the four operations, powers and
parentheses. It keeps a history, copies results to the clipboard, can group
digits by three, stays resident in the notification area and counts the days
between two dates in the Japanese era calendar.")
# The same prefix the program counts as installed (calculator/CMakeLists.txt).
set(CPACK_PACKAGING_INSTALL_PREFIX ${KALNOR_PACKAGE_PREFIX})
if(NOT CMAKE_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(STATUS "Install prefix ${CMAKE_INSTALL_PREFIX}: a package made here would hold a "
                 "program built for that prefix; use `make package` (preset package, /usr)")
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME kalnor)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) finds the libraries the binary links; what is only loaded at run
# time (the platform plugins, the SVG icon engine and image plugin, Qt's own Japanese texts) and
# the fonts the windows ask for cannot be found that way, so they are named here as well.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG plug-ins are in libqt6svg6 on Debian 12 and in qt6-svg-plugins from Debian 13 on: the
# package names the one that holds them on the release it is built on.
set(_svg_package libqt6svg6)
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(
    COMMAND ${DPKG_QUERY} -S "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/iconengines/libqsvgicon.so"
    OUTPUT_VARIABLE _svg_owner ERROR_QUIET RESULT_VARIABLE _svg_status)
  if(_svg_status EQUAL 0 AND _svg_owner MATCHES "^([^:, ]+)")
    set(_svg_package ${CMAKE_MATCH_1})
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${_svg_package} (>= 6.4), qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic, fonts-ipafont-mincho")
# Qt's Wayland plug-in: on a Wayland session without XWayland (or with QT_QPA_PLATFORM=wayland)
# kalnor cannot start without it; an X11 desktop needs none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# After the files are staged: strip what Debian strips (the compiler's notes too) and add the
# package's lintian overrides.
set(CPACK_KALNOR_STRIP "${CMAKE_STRIP}")
set(CPACK_KALNOR_OVERRIDES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides")
# lintian from 2.122 on fails the package when appstreamcli validate-tree warns; AppStream 1.0
# warns that the metadata names no homepage, which kalnor does not have. That one is overridden
# where the validator says it (elsewhere lintian would report the override as unused).
include(${CMAKE_CURRENT_LIST_DIR}/appstream.cmake)
set(CPACK_KALNOR_HOMEPAGE_OVERRIDE ${KALNOR_APPSTREAM_HOMEPAGE_WARNING})
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package-finish.cmake")

include(CPack)
