# Installing like a desktop game: the program in bin/ (games/ in a package build, as Debian keeps
# games), its data in share/lumen/assets/, a menu entry, icons, AppStream data, a man page, the
# copyright file and the changelog; and the Debian package (cpack -G DEB) made from the same rules.
# The checks of the installed tree are in the ctest suite (install.*); scripts/test.sh checks the
# package with lintian.
if(LUMEN_PACKAGE)
  set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (bin)")
endif()
include(GNUInstallDirs)
# Two packages from one tree: the game (component "game", the lumen package) and the server
# (component "server", the lumen-server package, cmake/ServerInstall.cmake). cmake --install
# installs both.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
option(LUMEN_INSTALL_TOOLS "Install the solver tools as lumen-solve and lumen-stagegen" OFF)

set(LUMEN_APP_ID io.github.lumen.Lumen)
set(LUMEN_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(LUMEN_ICON_SIZES 16 24 32 48 64 128 256 512)

if(LUMEN_GAME)
  # The game finds its data from its own folder, so an installed tree (or package) can be moved:
  # only the relative step from bin/ to the data folder is compiled in.
  file(RELATIVE_PATH LUMEN_DATA_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_DATADIR}/lumen)
  # --version names the holder of LICENSE.
  file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) ")
  string(REGEX REPLACE "^Copyright \\(c\\) " "" LUMEN_COPYRIGHT "${copyright_line}")
  set(game_main_definitions LUMEN_DATA_FROM_BINDIR="${LUMEN_DATA_FROM_BINDIR}" LUMEN_COPYRIGHT="${LUMEN_COPYRIGHT}")
  if(NOT LUMEN_PACKAGE)
    list(APPEND game_main_definitions LUMEN_DEVELOPER_TREE="${CMAKE_SOURCE_DIR}")
  endif()
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/app/GameMain.cpp TARGET_DIRECTORY lumen_app APPEND PROPERTY
    COMPILE_DEFINITIONS ${game_main_definitions})

  install(TARGETS lumen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES assets/lumen.toml assets/realtime.json assets/BeadListData_S.xml assets/BeadListData_B.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lumen/assets)
  # The menu entry and the AppStream data, translated and installed by Translations.cmake.
  set(LUMEN_DESKTOP_FILE ${CMAKE_BINARY_DIR}/packaging/${LUMEN_APP_ID}.desktop)
  set(LUMEN_METAINFO_FILE ${CMAKE_BINARY_DIR}/packaging/${LUMEN_APP_ID}.metainfo.xml)

  # The icons are the logo emblem, drawn at build time by the game's own sprite painter.
  set(icon_root ${CMAKE_BINARY_DIR}/packaging/icons/hicolor)
  set(icon_files)
  foreach(size ${LUMEN_ICON_SIZES})
    list(APPEND icon_files ${icon_root}/${size}x${size}/apps/${LUMEN_APP_ID}.png)
  endforeach()
  include(CheckSymbolExists)
  set(CMAKE_REQUIRED_INCLUDES ${CAIRO_INCLUDE_DIRS})
  check_symbol_exists(CAIRO_HAS_SVG_SURFACE cairo-features.h LUMEN_CAIRO_SVG)
  unset(CMAKE_REQUIRED_INCLUDES)
  if(LUMEN_CAIRO_SVG)
    list(APPEND icon_files ${icon_root}/scalable/apps/${LUMEN_APP_ID}.svg)
  endif()
  add_custom_command(OUTPUT ${icon_files}
    COMMAND icons ${icon_root} --name ${LUMEN_APP_ID} --sizes ${LUMEN_ICON_SIZES} > /dev/null
    DEPENDS icons COMMENT "Drawing the application icons")
  # The man page ships compressed, as Debian keeps them.
  set(man_page ${CMAKE_BINARY_DIR}/packaging/lumen.6.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${LUMEN_PACKAGING_DIR}/lumen.6 > ${man_page}
    DEPENDS ${LUMEN_PACKAGING_DIR}/lumen.6 COMMENT "Compressing the man page")
  # The copyright file in Debian's machine-readable format, made from LICENSE, and the changelog,
  # compressed as Debian keeps the changelog of a native package.
  set(copyright_file ${CMAKE_BINARY_DIR}/packaging/copyright)
  add_custom_command(OUTPUT ${copyright_file}
    COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${copyright_file}
            -P ${CMAKE_SOURCE_DIR}/cmake/DebianCopyright.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/DebianCopyright.cmake
    COMMENT "Writing the copyright file")
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${LUMEN_PACKAGING_DIR}/changelog > ${changelog}
    DEPENDS ${LUMEN_PACKAGING_DIR}/changelog COMMENT "Compressing the changelog")
  add_custom_target(lumen_install_files ALL DEPENDS ${icon_files} ${man_page} ${copyright_file} ${changelog})
  install(DIRECTORY ${icon_root} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${copyright_file} ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(LUMEN_INSTALL_TOOLS)
  foreach(tool solve stagegen)
    if(TARGET ${tool})
      install(PROGRAMS $<TARGET_FILE:${tool}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME lumen-${tool})
    endif()
  endforeach()
endif()

if(LUMEN_SERVER)
  include(${CMAKE_SOURCE_DIR}/cmake/ServerInstall.cmake)
endif()

# cpack -G DEB in the build folder: lumen_VERSION_ARCH.deb (and lumen-server_VERSION_ARCH.deb), their
# library dependencies computed by dpkg-shlibdeps. The font is found through fontconfig at run time,
# so it is named by hand.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(LUMEN_SERVER)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_GAME_PACKAGE_NAME lumen)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumen)
set(CPACK_PACKAGE_VENDOR "The Lumen developers")
set(CPACK_PACKAGE_CONTACT "The Lumen developers <lumen@example.org>")
set(CPACK_DEBIAN_GAME_DESCRIPTION "bead-clearing puzzle game
Press a bead to highlight its group of joined beads of the same colour,
release to clear it. 4800 stages judged by score, 2000 judged by beads cleared,
and an endless game.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Staged with DESTDIR, so that the install rules see the prefix /usr (the server's files in /etc and
# /lib/systemd/system, cmake/InstallServerFiles.cmake).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripped as dh_strip does: also without the compilers' .comment and .note sections.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/StripPackage.cmake)
set(CPACK_LUMEN_STRIP ${CMAKE_STRIP})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS fonts-dejavu-core)
# Korean, Japanese and Chinese texts need a face of their own; without it the game shows English.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS fonts-noto-cjk)
include(CPack)

if(LUMEN_TESTS)
  include(${CMAKE_SOURCE_DIR}/tests/install/InstallTests.cmake)
endif()
