# Debian package of kalnor: `cpack -G DEB` in a build directory (a Release build is best).
# Everything the install rules put under the prefix goes into the one package kalnor.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalnor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kalnor developers")
set(CPACK_PACKAGE_CONTACT "kalnor developers <kalnor@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "formula calculator with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop calculator (数式電卓 かるのる) that evaluates typed arithmetic
expressions with the four operations, powers and parentheses. It keeps a history,
copies results to the clipboard, can group digits by three, stays resident in the
notification area and counts the days between two dates in the Japanese era calendar.")
# The same prefix the program counts as installed (calculator/CMakeLists.txt).
set(CPACK_PACKAGING_INSTALL_PREFIX ${KALNOR_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME kalnor)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) finds the libraries the binary links; what is only loaded at run
# time (the platform plugins, the SVG icon engine in libqt6svg6) and the fonts the windows ask
# for cannot be found that way, so they are named here as well.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6 (>= 6.4), qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho")

include(CPack)
