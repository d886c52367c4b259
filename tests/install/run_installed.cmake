# Installs the build into a fresh root with DESTDIR, validates its AppStream data with the desktop
# entry and icons beside it, runs the installed game headless from another working directory under
# strace, and checks that it played a stage from the installed data and touched no path of the
# source or build tree; then that a copy of the program elsewhere finds the data through
# LUMEN_DATA_PATH.
# -DBUILD=build folder -DSOURCE=source folder -DSCRIPT=headless script -DBINDIR=the program's folder
# under the prefix
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 tag)
set(top ${tmp}/lumen-install-${tag})
set(root ${top}/root)
file(MAKE_DIRECTORY ${top}/work)

function(fail message)
  message(FATAL_ERROR "${message}\n(kept for inspection: ${top})")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
  OUTPUT_FILE ${top}/install.txt ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}): ${err}")
endif()
foreach(file ${BINDIR}/lumen share/lumen/assets/lumen.toml share/lumen/assets/BeadListData_S.xml
    share/lumen/assets/BeadListData_B.xml share/lumen/assets/realtime.json
    share/applications/io.github.lumen.Lumen.desktop share/metainfo/io.github.lumen.Lumen.metainfo.xml
    share/icons/hicolor/16x16/apps/io.github.lumen.Lumen.png
    share/icons/hicolor/512x512/apps/io.github.lumen.Lumen.png share/man/man6/lumen.6.gz
    share/doc/lumen/copyright share/doc/lumen/changelog.gz)
  if(NOT EXISTS ${root}/usr/${file})
    fail("the install has no usr/${file}")
  endif()
endforeach()
# The stage generator's stored three-star lines stay with the developers: no installed file is one
# of them or holds their text (a player could replay them to the server as their own).
file(GLOB_RECURSE installed LIST_DIRECTORIES false ${root}/*)
foreach(file IN LISTS installed)
  get_filename_component(name ${file} NAME)
  if(name MATCHES "^BeadListData_[SB]\\.txt$")
    fail("the install holds the stored solutions ${file}")
  endif()
  file(STRINGS ${file} solution_text REGEX "best line of (score|beads cleared) per stage|full/clustered: [0-9]")
  if(solution_text)
    fail("the installed ${file} holds the text of the stored solutions")
  endif()
endforeach()
# The menu entry and the AppStream data carry the catalogues' translations.
file(READ ${root}/usr/share/applications/io.github.lumen.Lumen.desktop desktop)
file(READ ${root}/usr/share/metainfo/io.github.lumen.Lumen.metainfo.xml metainfo)
foreach(lang ko ja zh_CN)
  if(NOT desktop MATCHES "\nComment\\[${lang}\\]=[^\n]" OR NOT metainfo MATCHES "<summary xml:lang=\"${lang}\">"
     OR NOT metainfo MATCHES "<p xml:lang=\"${lang}\">")
    fail("the installed desktop entry or metainfo has no ${lang} translation")
  endif()
endforeach()
execute_process(COMMAND appstreamcli validate-tree --no-net ${root} OUTPUT_VARIABLE out ERROR_VARIABLE err
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("appstreamcli validate-tree finds faults in the installed tree: ${out}${err}")
endif()

# The game's leak checker cannot run under a tracer; the other checks stay as they were set.
set(asan_options "$ENV{ASAN_OPTIONS}:detect_leaks=0")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LUMEN_DATA_PATH --unset=LUMEN_CONFIG
    ASAN_OPTIONS=${asan_options}
    strace -f -qq -e trace=%file -o ${top}/trace.txt
    ${root}/usr/${BINDIR}/lumen --headless --seed 7 --data-dir ${top}/data --script -
  WORKING_DIRECTORY ${top}/work INPUT_FILE ${SCRIPT}
  OUTPUT_VARIABLE state ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("the installed game failed (${rc}): ${err}")
endif()

file(REAL_PATH ${root}/usr/share/lumen installed_data)
foreach(check
    "G_RootPAthdataPath|jar:file://${installed_data}!/assets/"
    "G_MenuLevel|210" "PanPlay|ON" "stageInPlay|0" "stageButtons;0;playable|ON" "versionOffer|current")
  string(REPLACE "|" ";" check "${check}")
  list(POP_BACK check want)
  string(JSON got ERROR_VARIABLE missing GET "${state}" ${check})
  if(missing OR NOT got STREQUAL want)
    fail("state ${check} is '${got}', expected '${want}' (stderr: ${err})")
  endif()
endforeach()

# Every path the game looked at, opened or stat-ed, resolved against its working directory.
file(STRINGS ${top}/trace.txt calls REGEX "\"")
foreach(tree SOURCE BUILD)
  file(REAL_PATH ${${tree}} dir)
  foreach(call IN LISTS calls)
    if(call MATCHES "\"(${dir}(/[^\"]*)?)\"")
      fail("the installed game touched ${CMAKE_MATCH_1} of the ${tree} tree: ${call}")
    endif()
  endforeach()
endforeach()
# A copy of the program away from its data finds the data through LUMEN_DATA_PATH.
file(COPY ${root}/usr/${BINDIR}/lumen DESTINATION ${top}/elsewhere)
file(WRITE ${top}/state.lumen "state\nquit\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LUMEN_DATA_PATH=${installed_data} --unset=LUMEN_CONFIG
    ${top}/elsewhere/lumen --headless --seed 7 --data-dir ${top}/data --script ${top}/state.lumen
  WORKING_DIRECTORY ${top}/work OUTPUT_VARIABLE state ERROR_VARIABLE err RESULT_VARIABLE rc)
string(JSON got ERROR_VARIABLE missing GET "${state}" G_RootPAthdataPath)
if(NOT rc EQUAL 0 OR NOT got STREQUAL "jar:file://${installed_data}!/assets/")
  fail("a copy of the program with LUMEN_DATA_PATH (${rc}) used '${got}': ${err}")
endif()
file(REMOVE_RECURSE ${top})
