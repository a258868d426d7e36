# Installation layout and the Debian package.
#
#   lib/tovek-english/tovek-english     the program
#   lib/tovek-english/TovekData.zip     the shipped learning data, which the program looks for
#                                       beside its own file and installs on first start
#   bin/tovek-english                   launcher on the PATH
#   share/applications, icons/hicolor, metainfo: the desktop entry, icons and AppStream data
#
# `cpack -G DEB` in the build folder turns this into tovek-english_<version>_<arch>.deb.

set(app_id kr.tovek.English)
set(app_dir lib/tovek-english)
set(package_files ${PROJECT_SOURCE_DIR}/data/package)

if(TARGET tovek-english)
  install(TARGETS tovek-english RUNTIME DESTINATION ${app_dir})
endif()
if(TARGET shipped_data)
  install(FILES ${CMAKE_BINARY_DIR}/TovekData.zip DESTINATION ${app_dir})
endif()
install(PROGRAMS ${package_files}/tovek-english DESTINATION bin)
install(FILES ${package_files}/${app_id}.desktop DESTINATION share/applications)
install(FILES ${package_files}/${app_id}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/artwork/logo.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${app_id}.svg)
foreach(size 48 128 256)
  install(FILES ${package_files}/icons/${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${app_id}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovek-english)
set(CPACK_PACKAGE_VENDOR "Tovek")
set(CPACK_PACKAGE_CONTACT "Tovek English <english@tovek.kr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "English sentence trainer for Korean-speaking learners")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovek English shows a Korean sentence and the learner types the English one. Answers are graded
leniently, every sentence has a recording, and every study is kept in a history with statistics.
Twelve units of learning data come with the program; more can be added from ZIP archives.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# Library dependencies are listed by hand, as dpkg-shlibdeps reports them for the program on
# Debian 12, because dpkg-shlibdeps comes with dpkg-dev, which a machine set up for building alone
# lacks (the package check compares the two where it can). The last three are needed at run time
# only: MP3 playback, Hangul glyphs, opening links and folders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libgdk-pixbuf-2.0-0 (>= 2.25.2), libglib2.0-0 (>= 2.33.14), \
libgtk-3-0 (>= 3.21.4), libjavascriptcoregtk-4.1-0, libsoup-3.0-0, libstdc++6 (>= 11), \
libwebkit2gtk-4.1-0 (>= 2.39.90), libzip4 (>= 1.0), gstreamer1.0-plugins-good, fonts-nanum, xdg-utils")
include(CPack)

# Builds the package and checks what it installs, including a start of the unpacked program.
if(TARGET tovek-english AND TARGET shipped_data)
  find_package(Python3 COMPONENTS Interpreter)
  add_test(NAME debian_package
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/data/tests/check_package.py ${CMAKE_BINARY_DIR})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
endif()
