# The cross-built tests run under Wine (tests/windows/wine-run) on Qt's offscreen platform:
#   ctest --test-dir build/windows      (make test-windows)
# Included by tests/CMakeLists.txt before any test is made, so that every test program gets the
# emulator. The test mains choose the offscreen platform themselves, and qt.conf beside the
# programs points Qt at its plug-ins and translations. The offscreen platform reads its fonts
# from lib/fonts beside the program.
set(_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(KALNOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix of the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run;${KALNOR_WINEPREFIX})

file(GLOB _ipa /usr/share/fonts/opentype/ipafont-gothic/*.ttf
     /usr/share/fonts/opentype/ipafont-mincho/*.ttf)
file(COPY ${_ipa} DESTINATION ${_bin}/lib/fonts)
file(WRITE ${_bin}/qt.conf "[Paths]\nPrefix = Z:${KALNOR_WIN64_DEPS}/qt6\n"
                           "Translations = Z:/usr/share/qt6/translations\n")

add_test(NAME wine_prefix COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-run ${KALNOR_WINEPREFIX} --init)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
