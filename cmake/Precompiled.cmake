# With LUMEN_PCH (scripts/test.sh turns it on in its clang build), each library and test program
# precompiles the system headers that most of its files include: they are parsed once per target
# instead of once per file. System headers only: a project header there would let a file reach it
# past the layers. A build without it (the default) still shows a file that lacks an include. Not
# for g++ 12: with the headers precompiled it inlines differently and its bounds warnings
# (-Warray-bounds, -Wstringop-overflow) then find faults in std::string that cannot happen.
set(LUMEN_PCH_HEADERS <algorithm> <atomic> <chrono> <cstdint> <filesystem> <fstream> <functional> <map>
  <memory> <optional> <set> <sstream> <stdexcept> <string> <vector>)

# lumen_precompile(TARGET [JSON] [TESTS]): JSON adds the JSON library, TESTS GoogleTest and the JSON
# library (for a target that links them).
function(lumen_precompile target)
  cmake_parse_arguments(PARSE_ARGV 1 P "JSON;TESTS" "" "")
  if(NOT LUMEN_PCH)
    return()
  endif()
  set(headers ${LUMEN_PCH_HEADERS})
  if(P_JSON OR P_TESTS)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  if(P_TESTS)
    list(APPEND headers <gtest/gtest.h> <thread> <random>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
