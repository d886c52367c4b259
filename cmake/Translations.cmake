# The message catalogues: each po/LANG.po is compiled by msgfmt into LANG/lumen.mo under the
# build's locale/ folder (where a developer build finds it) and installed beside the data.
find_program(LUMEN_MSGFMT msgfmt REQUIRED)
set(LUMEN_LANGUAGES ko ja zh_CN)
set(LUMEN_LOCALE_BUILD_DIR ${CMAKE_BINARY_DIR}/locale)
set(catalogues)
foreach(lang ${LUMEN_LANGUAGES})
  set(mo ${LUMEN_LOCALE_BUILD_DIR}/${lang}/lumen.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMEN_LOCALE_BUILD_DIR}/${lang}
    COMMAND ${LUMEN_MSGFMT} --check -o ${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po COMMENT "Compiling the ${lang} message catalogue")
  list(APPEND catalogues ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_DATADIR}/lumen/locale/${lang})
endforeach()
add_custom_target(catalogues ALL DEPENDS ${catalogues})
add_dependencies(lumen_app catalogues)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/app/LanguageMgr.cpp TARGET_DIRECTORY lumen_app APPEND PROPERTY
  COMPILE_DEFINITIONS LUMEN_LOCALE_BUILD_DIR="${LUMEN_LOCALE_BUILD_DIR}")
