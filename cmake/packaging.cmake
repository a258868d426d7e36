# Installation layout and the Debian package.
#
#   lib/tovek-english/tovek-english     the program
#   lib/tovek-english/tovek-cli         the command-line tool
#   lib/tovek-english/libtovek-media.so the tool's recording and drawing of made units, loaded
#                                       from beside it only when a command makes a unit
#   lib/tovek-english/TovekData.zip     the shipped learning data, which both look for beside
#                                       their own file (prepare_data installs it)
#   bin/tovek-english                   launcher on the PATH
#   bin/tovek-cli                       a link to the tool, which resolves to its real folder
#   share/applications, icons/hicolor, metainfo: the desktop entry, icons and AppStream data
#   share/man/man1                      manual pages of both programs
#   share/doc/tovek-english             copyright (machine-readable) and changelog
#
# `cpack -G DEB` in the build folder turns this into tovek-english_<version>_<arch>.deb.

set(app_id kr.tovek.English)
set(app_dir lib/tovek-english)
set(package_files ${PROJECT_SOURCE_DIR}/data/package)

# Both programs bind every symbol at start, so the relocation table can be read-only from then on
# (with Debian's default -z relro); this is the hardening Debian's own packages get.
foreach(program tovek-english tovek-cli)
  if(TARGET ${program})
    target_link_options(${program} PRIVATE -Wl,-z,now)
  endif()
endforeach()

if(TARGET tovek-english)
  install(TARGETS tovek-english RUNTIME DESTINATION ${app_dir})
endif()
if(TARGET tovek-cli)
  install(TARGETS tovek-cli RUNTIME DESTINATION ${app_dir})
  # The program finds the shipped archive through /proc/self/exe, which a link resolves.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  file(CREATE_LINK ../${app_dir}/tovek-cli ${CMAKE_BINARY_DIR}/package/tovek-cli SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/package/tovek-cli DESTINATION bin)
endif()
if(TARGET tovek-media)
  install(TARGETS tovek-media LIBRARY DESTINATION ${app_dir})
endif()
if(TARGET shipped_data)
  install(FILES ${CMAKE_BINARY_DIR}/TovekData.zip DESTINATION ${app_dir})
endif()
# A stripped install (the package's) also loses the compiler's version notes, as Debian's own
# packages do; the build id stays for debuggers.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tovek-english tovek-cli libtovek-media.so)
      set(installed \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${app_dir}/\${program})
      if(EXISTS \${installed})
        execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment \${installed})
      endif()
    endforeach()
  endif()")
install(PROGRAMS ${package_files}/tovek-english DESTINATION bin)
install(FILES ${package_files}/${app_id}.desktop DESTINATION share/applications)
install(FILES ${package_files}/${app_id}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/artwork/logo.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${app_id}.svg)
# Debian wants manual pages and the changelog compressed with gzip -9, and -n keeps time stamps
# and names out so the package rebuilds byte for byte.
find_program(GZIP gzip REQUIRED)
set(doc_dir share/doc/tovek-english)
set(compressed_docs)
foreach(source man/tovek-english.1 man/tovek-cli.1 changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/package/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${GZIP} -9nc ${package_files}/${source} > ${compressed}
    DEPENDS ${package_files}/${source}
    COMMENT "Compressing ${name}")
  list(APPEND compressed_docs ${compressed})
endforeach()
add_custom_target(package_docs ALL DEPENDS ${compressed_docs})
install(FILES ${CMAKE_BINARY_DIR}/package/tovek-english.1.gz ${CMAKE_BINARY_DIR}/package/tovek-cli.1.gz
        DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${package_files}/copyright
        DESTINATION ${doc_dir})
foreach(size 48 128 256)
  install(FILES ${package_files}/icons/${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${app_id}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovek-english)
set(CPACK_PACKAGE_VENDOR "Tovek English developers")
set(CPACK_PACKAGE_CONTACT "Tovek English developers <dev@tovek.kr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "English sentence trainer for Korean-speaking learners")
# Debian's description lines stay within 80 columns, so the text carries its own line breaks.
set(CPACK_PACKAGE_DESCRIPTION
    "Tovek English shows a Korean sentence and the learner types the English one.
Answers are graded leniently, every sentence has a recording, and every study
is kept in a history with statistics. Twelve units of learning data come with
the program; more can be added from ZIP archives.
.
The command-line tool tovek-cli runs the program's commands from a terminal
and checks an archive of learning data before it is shared with learners.")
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
libwebkit2gtk-4.1-0 (>= 2.39.90), libzip4 (>= 1.0), libsqlite3-0 (>= 3.20.0), libicu72 (>= 72.1~rc-1~), \
zlib1g (>= 1:1.1.4), libflite1 (>= 2.2), libmp3lame0 (>= 3.100), librsvg2-2 (>= 2.52), libcairo2 (>= 1.16), \
gstreamer1.0-plugins-good, fonts-nanum, xdg-utils")
include(CPack)

# Builds the package and checks what it installs, including a start of the unpacked program.
if(TARGET tovek-english AND TARGET shipped_data)
  find_package(Python3 COMPONENTS Interpreter)
  add_test(NAME debian_package
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/data/tests/check_package.py ${CMAKE_BINARY_DIR})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
endif()
