# The layered libraries of Lumen. Each library is built from the .cpp files of its folders (one
# glob per folder, so a new file joins its folder's library; a folder of headers only makes an
# INTERFACE library) and links PRIVATE to the libraries below it only. A wrong-way include cannot
# compile: no target sees the source root; each library sees its own include root in the build
# tree, holding links to the headers of its own folders and of the folders of the libraries below
# it, and nothing else.

set(LUMEN_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# Fills `root` with symbolic links to the headers of each folder (not of its subfolders: engine/
# does not expose engine/sdl/). Rebuilt at every configure, so moved or deleted headers vanish.
function(lumen_include_root root)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS headers)
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

# lumen_layer(NAME FOLDERS folder... [DEPENDS lumen_lib...] [PACKAGES target...] [EXCLUDE file...])
# DEPENDS names the libraries below it whose headers this one includes; its include root holds
# their folders and, since their headers include theirs, the folders of everything they depend on.
function(lumen_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "FOLDERS;DEPENDS;PACKAGES;EXCLUDE")
  set(sources)
  foreach(folder IN LISTS L_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(excluded IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${excluded})
  endforeach()

  set(exposed ${L_FOLDERS})
  set(libraries_below ${L_DEPENDS})
  foreach(dep IN LISTS L_DEPENDS)
    get_property(below GLOBAL PROPERTY LUMEN_FOLDERS_${dep})
    if(NOT below)
      message(FATAL_ERROR "${name} depends on ${dep}, which is not a library declared below it")
    endif()
    list(APPEND exposed ${below})
    get_property(below_dep GLOBAL PROPERTY LUMEN_BELOW_${dep})
    list(APPEND libraries_below ${below_dep})
  endforeach()
  list(REMOVE_DUPLICATES exposed)
  list(REMOVE_DUPLICATES libraries_below)
  set_property(GLOBAL PROPERTY LUMEN_FOLDERS_${name} ${exposed})
  set_property(GLOBAL PROPERTY LUMEN_BELOW_${name} ${libraries_below})  # every library below, not only DEPENDS
  set_property(GLOBAL PROPERTY LUMEN_OWN_FOLDERS_${name} ${L_FOLDERS})
  set_property(GLOBAL APPEND PROPERTY LUMEN_LAYERS ${name})

  lumen_include_root(${LUMEN_INCLUDE_ROOTS}/${name} ${exposed})
  if(NOT sources)
    # Headers only: an INTERFACE library, whose headers reach the libraries that depend on it
    # through their own include roots. Its include directories are set all the same, for the
    # layer checks that compile as it would.
    add_library(${name} INTERFACE)
    set_property(TARGET ${name} PROPERTY INCLUDE_DIRECTORIES ${LUMEN_INCLUDE_ROOTS}/${name})
    target_link_libraries(${name} INTERFACE ${L_DEPENDS} ${L_PACKAGES})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${LUMEN_INCLUDE_ROOTS}/${name})
  target_link_libraries(${name} PRIVATE ${L_DEPENDS})
  target_link_libraries(${name} PUBLIC ${L_PACKAGES})
  if(nlohmann_json::nlohmann_json IN_LIST L_PACKAGES)
    lumen_precompile(${name} JSON)
  else()
    lumen_precompile(${name})
  endif()
endfunction()

# The libraries that are configured, bottom first.
function(lumen_layers out)
  get_property(layers GLOBAL PROPERTY LUMEN_LAYERS)
  set(${out} ${layers} PARENT_SCOPE)
endfunction()

# True in `out` when `file` includes project headers, and every project header it includes (and,
# through the headers of its own program folder such as tests/, includes in turn) lies in one of
# `folders`. A file that includes none (a test that drives the game program) is not such a file.
# The headers of tests/ (the reference rules a benchmark measures against) are followed likewise.
function(lumen_includes_only file folders out)
  set(pending ${file})
  set(seen)
  set(only FALSE)
  set(other FALSE)
  while(pending)
    list(POP_FRONT pending current)
    list(APPEND seen ${current})
    file(STRINGS ${current} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      get_filename_component(folder ${header} DIRECTORY)
      get_filename_component(own ${file} DIRECTORY)
      file(RELATIVE_PATH own ${CMAKE_SOURCE_DIR} ${own})
      if(folder STREQUAL own OR folder STREQUAL "tests")
        if(NOT ${CMAKE_SOURCE_DIR}/${header} IN_LIST seen)
          list(APPEND pending ${CMAKE_SOURCE_DIR}/${header})
        endif()
      elseif(folder IN_LIST folders)
        set(only TRUE)
      else()
        set(other TRUE)
      endif()
    endforeach()
  endwhile()
  if(other)
    set(only FALSE)
  endif()
  set(${out} ${only} PARENT_SCOPE)
endfunction()

# lumen_tool(NAME [LIBRARIES lib...] [PACKAGES target...]): the program tools/NAME from every .cpp
# of its folder. Its include root holds its own folder; the libraries it names bring theirs.
function(lumen_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 T "" "" "LIBRARIES;PACKAGES")
  foreach(lib IN LISTS T_LIBRARIES)
    if(NOT TARGET ${lib})
      message(STATUS "Tool ${name} skipped: ${lib} is not configured")
      return()
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/${name}/*.cpp)
  lumen_include_root(${LUMEN_INCLUDE_ROOTS}/tool-${name} tools/${name})
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_include_directories(${name} PRIVATE ${LUMEN_INCLUDE_ROOTS}/tool-${name})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} ${T_PACKAGES})
endfunction()
