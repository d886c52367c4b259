# The message catalogues: each po/LANG.po of po/LINGUAS is compiled by msgfmt into LANG/lumen.mo
# under the build's locale/ folder (where a developer build finds it) and installed beside the
# data. The same catalogues translate the menu entry and the AppStream data (msgfmt --desktop and
# --xml), which are installed translated.
find_program(LUMEN_MSGFMT msgfmt REQUIRED)
file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS LUMEN_LANGUAGES REGEX "^[^#]")
set(LUMEN_LOCALE_BUILD_DIR ${CMAKE_BINARY_DIR}/locale)
set(catalogues)
set(po_files)
foreach(lang ${LUMEN_LANGUAGES})
  set(mo ${LUMEN_LOCALE_BUILD_DIR}/${lang}/lumen.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMEN_LOCALE_BUILD_DIR}/${lang}
    COMMAND ${LUMEN_MSGFMT} --check -o ${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po COMMENT "Compiling the ${lang} message catalogue")
  list(APPEND catalogues ${mo})
  list(APPEND po_files ${CMAKE_SOURCE_DIR}/po/${lang}.po)
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_DATADIR}/lumen/locale/${lang})
endforeach()

add_custom_command(OUTPUT ${LUMEN_DESKTOP_FILE}
  COMMAND ${LUMEN_MSGFMT} --desktop --template=${LUMEN_PACKAGING_DIR}/${LUMEN_APP_ID}.desktop
          -d ${CMAKE_SOURCE_DIR}/po -o ${LUMEN_DESKTOP_FILE}
  DEPENDS ${LUMEN_PACKAGING_DIR}/${LUMEN_APP_ID}.desktop ${po_files} ${CMAKE_SOURCE_DIR}/po/LINGUAS
  COMMENT "Translating the desktop entry")
add_custom_command(OUTPUT ${LUMEN_METAINFO_FILE}
  COMMAND ${LUMEN_MSGFMT} --xml --template=${LUMEN_PACKAGING_DIR}/${LUMEN_APP_ID}.metainfo.xml
          -d ${CMAKE_SOURCE_DIR}/po -o ${LUMEN_METAINFO_FILE}
  DEPENDS ${LUMEN_PACKAGING_DIR}/${LUMEN_APP_ID}.metainfo.xml ${po_files} ${CMAKE_SOURCE_DIR}/po/LINGUAS
  COMMENT "Translating the AppStream data")
install(FILES ${LUMEN_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LUMEN_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

add_custom_target(catalogues ALL DEPENDS ${catalogues} ${LUMEN_DESKTOP_FILE} ${LUMEN_METAINFO_FILE})
add_dependencies(lumen_app catalogues)
# A packaged build reads only the installed catalogues.
if(NOT LUMEN_PACKAGE)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/app/LanguageMgr.cpp TARGET_DIRECTORY lumen_app APPEND PROPERTY
    COMPILE_DEFINITIONS LUMEN_LOCALE_BUILD_DIR="${LUMEN_LOCALE_BUILD_DIR}")
endif()
