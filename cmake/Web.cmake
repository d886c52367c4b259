# The browser build (LUMEN_WEB): the game's layers compiled to WebAssembly with Emscripten
# (configure with emcmake; scripts/web.sh does it all). What the browser lacks is made natively
# at build time by the desktop build and shipped as files (sprite atlases, sound clips, the stage
# tables); the parts of a layer that need a native library (cairo, SDL, libxml2, OpenSSL,
# libcurl-like HTTP, SQLite) stay out, and engine/web answers the interfaces they serve.

# The header-only libraries come from the build machine's own packages: only their folders are
# shown to the compiler, never the rest of /usr/include (whose C library is not Emscripten's).
set(LUMEN_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(REMOVE_RECURSE ${LUMEN_WEB_HEADERS})
file(MAKE_DIRECTORY ${LUMEN_WEB_HEADERS})
foreach(folder nlohmann toml++ CLI)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/install-deps.sh play installs it")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${LUMEN_WEB_HEADERS}/${folder} SYMBOLIC)
endforeach()
add_library(lumen_web_headers INTERFACE)
target_include_directories(lumen_web_headers SYSTEM INTERFACE ${LUMEN_WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS lumen_web_headers)
add_library(tomlplusplus::tomlplusplus ALIAS lumen_web_headers)
add_library(CLI11::CLI11 ALIAS lumen_web_headers)
add_library(Threads::Threads INTERFACE IMPORTED)  # one thread: the browser's main thread

# The game throws and catches; Emscripten leaves exceptions off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_definitions(LUMEN_WEB)

include(cmake/Precompiled.cmake)
include(cmake/LumenLayers.cmake)
lumen_layer(lumen_rules FOLDERS rules PACKAGES Threads::Threads)
lumen_layer(lumen_engine FOLDERS engine PACKAGES nlohmann_json::nlohmann_json Threads::Threads)
lumen_layer(lumen_protocol FOLDERS protocol)
# Each layer's web/ folder holds the browser's own versions of the files left out.
lumen_layer(lumen_persist FOLDERS persist persist/web DEPENDS lumen_engine PACKAGES tomlplusplus::tomlplusplus
  EXCLUDE persist/AesBlocks.cpp persist/StageDefinitionReader.cpp)
lumen_layer(lumen_art FOLDERS art EXCLUDE art/ArtCanvas.cpp art/BadgeArt.cpp art/BeadArt.cpp art/BeadSymbols.cpp
  art/EffectArt.cpp art/IconArt.cpp art/SpriteArt.cpp art/SurfaceArt.cpp)
lumen_layer(lumen_web FOLDERS engine/web DEPENDS lumen_engine lumen_art PACKAGES nlohmann_json::nlohmann_json)
lumen_layer(lumen_game FOLDERS game DEPENDS lumen_rules lumen_engine lumen_persist lumen_art
  PACKAGES nlohmann_json::nlohmann_json)
lumen_layer(lumen_stages FOLDERS stages DEPENDS lumen_game lumen_engine lumen_persist
  PACKAGES nlohmann_json::nlohmann_json)
lumen_layer(lumen_services FOLDERS services services/web
  DEPENDS lumen_stages lumen_game lumen_engine lumen_persist lumen_protocol
  PACKAGES nlohmann_json::nlohmann_json
  EXCLUDE services/DeviceIdentity.cpp services/HttpGuards.cpp services/LocalAccountStore.cpp
  services/ServerWorker.cpp services/ServerGameServices.cpp
  services/LocalGameServices.cpp)
lumen_layer(lumen_app FOLDERS app app/web
  DEPENDS lumen_services lumen_stages lumen_game lumen_web lumen_art lumen_engine lumen_persist
  PACKAGES CLI11::CLI11 nlohmann_json::nlohmann_json
  EXCLUDE app/GameMain.cpp app/ScriptCommands.cpp app/web/PageProbe.cpp)

# The page's program: lumen.js and lumen.wasm, with the JavaScript of engine/web linked in.
# The page's probes are in the program itself: nothing in it calls them, so from a library the linker would drop them.
add_executable(lumen_web_main app/web/main.cpp app/web/PageProbe.cpp)
set_target_properties(lumen_web_main PROPERTIES OUTPUT_NAME lumen)
target_link_libraries(lumen_web_main PRIVATE lumen_app)
target_link_options(lumen_web_main PRIVATE -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1 -sEXPORT_NAME=createLumen
  -sENVIRONMENT=web -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,ccall -sFORCE_FILESYSTEM=1
  --js-library ${CMAKE_SOURCE_DIR}/engine/web/lumen_canvas.js)
set_property(TARGET lumen_web_main APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/engine/web/lumen_canvas.js)
# LUMEN_WEB_DATA: the folder of the packaged data (scripts/web.sh stages it), packed into
# lumen.data and seen by the game as /data.
set(LUMEN_WEB_DATA "" CACHE PATH "The staged data folder the page's program reads as /data")
if(LUMEN_WEB_DATA)
  target_link_options(lumen_web_main PRIVATE --preload-file ${LUMEN_WEB_DATA}@/data)
  file(GLOB_RECURSE web_data_files CONFIGURE_DEPENDS ${LUMEN_WEB_DATA}/*)
  set_property(TARGET lumen_web_main APPEND PROPERTY LINK_DEPENDS ${web_data_files})
endif()
