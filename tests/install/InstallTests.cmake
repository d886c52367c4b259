# The installed tree and the packaging files, checked in the normal test run. The validators come
# from scripts/install-deps.sh (desktop-file-utils, appstream, strace, man-db).
if(NOT LUMEN_GAME)
  return()
endif()
set(here ${CMAKE_SOURCE_DIR}/tests/install)

add_test(NAME install.installed_game_plays_a_stage
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
          -DSCRIPT=${here}/installed_stage.lumen -DBINDIR=${CMAKE_INSTALL_BINDIR} -P ${here}/run_installed.cmake)
# The translated files, as installed.
add_test(NAME install.desktop_entry_validates COMMAND desktop-file-validate ${LUMEN_DESKTOP_FILE})
add_test(NAME install.metainfo_validates COMMAND appstreamcli validate --no-net ${LUMEN_METAINFO_FILE})
add_test(NAME install.man_page_and_help_agree
  COMMAND ${CMAKE_COMMAND} -DLUMEN=$<TARGET_FILE:lumen> -DVERSION=${PROJECT_VERSION}
          -DMAN_PAGE=${LUMEN_PACKAGING_DIR}/lumen.6 -DMETAINFO=${LUMEN_PACKAGING_DIR}/${LUMEN_APP_ID}.metainfo.xml
          -DREADME=${CMAKE_SOURCE_DIR}/README.md -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
          -DCHANGELOG=${LUMEN_PACKAGING_DIR}/changelog -DNAMES_SCRIPT=${here}/common_names.lumen
          -DWORK=${CMAKE_BINARY_DIR}/names-check -P ${here}/check_documents.cmake)
add_test(NAME install.icons_drawn_at_every_size
  COMMAND ${CMAKE_COMMAND} -DICONS=$<TARGET_FILE:icons> -DWORK=${CMAKE_BINARY_DIR}/icon-check
          "-DSIZES=${LUMEN_ICON_SIZES}" -DSVG=${LUMEN_CAIRO_SVG} -P ${here}/check_icons.cmake)
if(LUMEN_SERVER)
  add_test(NAME install.server_installs_with_its_prefix
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
            -P ${here}/check_server_install.cmake)
endif()
