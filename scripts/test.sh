#!/usr/bin/env bash
# Builds Lumen five ways, every one with warnings as errors, and runs every test in four of them: a
# normal build (RelWithDebInfo, the per-frame invariant checks on), the solver tools alone without the
# game's packages, a Release build with the package's flags, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer. The fifth, the package build, makes the Debian packages (the game and
# lumen-server) from the Release build's code, checks them with lintian, installs each into a clean
# root, plays a stage from the game there and verifies the server's unit and its hardening. Then
# runs each fuzzer for a bounded time (scripts/fuzz.sh is the long run), and the monkey under the
# sanitizers.
#
# ccache, when there, lets a configuration take the objects that an earlier one compiled alike: the
# build without the game takes the normal build's, the package build the Release build's (only the
# two files that find the game's data differ). The clang build precompiles the system headers.
#
# The next configuration compiles, at the lowest priority, while a suite runs (the suites wait on
# servers, the X server and timers more than they compute), and the Release and sanitizer suites
# start their longest tests first, from the times the normal suite measured.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
# Most tests wait on a server, the X server or a timer more than they compute: two per core.
test_jobs="$((jobs * 2))"
"$root/scripts/install-deps.sh"

echo "== layout (scripts/format.sh --check: every C++ file as .clang-format lays it out)"
"$root/scripts/format.sh" --check

cache=()
if command -v ccache >/dev/null; then
  cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the source tree, and no build folder in the hash, so that two build folders
  # share objects; the precompiled headers are made by this run.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
common=(-G Ninja -DLUMEN_WERROR=ON "${cache[@]}")

# build_behind NAME DIR ARGS...: configures (ARGS) and builds DIR in the background at the lowest
# priority, in a process group of its own, its output in DIR.log; wait_build NAME shows that output
# and fails when the build failed. A run that stops first ends the builds still going.
declare -A build_pids build_dirs
build_behind() {
  local name="$1" dir="$2"
  shift 2
  mkdir -p "$(dirname "$dir")"
  build_dirs[$name]="$dir"
  setsid bash -c 'set -e; "${@:3}" >/dev/null; nice -n 19 cmake --build "$1" -j "$2"' _ "$dir" "$jobs" "$@" \
    >"$dir.log" 2>&1 &
  build_pids[$name]=$!
}
wait_build() {
  local status=0
  wait "${build_pids[$1]}" || status=$?
  unset "build_pids[$1]"
  echo "== $1 build (made while the suite before it ran)"
  cat "${build_dirs[$1]}.log"
  rm -f "${build_dirs[$1]}.log"
  return "$status"
}
end_builds() {
  local pid
  for pid in "${build_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap end_builds EXIT
# The normal suite's test times, so that a later suite starts its longest tests first.
take_test_times() {
  mkdir -p "$1/Testing/Temporary"
  cp "$root/build/test/Testing/Temporary/CTestCostData.txt" "$1/Testing/Temporary/" 2>/dev/null || true
}

echo "== normal build"
# Line tables only for the debug information (-g1): what a backtrace needs, a fifth less compile time.
relwithdebinfo=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DLUMEN_CHECK_INVARIANTS=ON)
cmake -S "$root" -B "$root/build/test" "${common[@]}" "${relwithdebinfo[@]}" >/dev/null
cmake --build "$root/build/test" -j "$jobs"

build_behind Release "$root/build/release" \
  cmake -S "$root" -B "$root/build/release" "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DLUMEN_HARDEN=ON \
  -DLUMEN_BENCH=OFF
echo "== normal suite"
ctest --test-dir "$root/build/test" --output-on-failure -j "$test_jobs"

echo "== solver tools without the game (no SDL2, cairo, fontconfig or HTTP package visible)"
# Compiled as the normal build is (the invariant checks on), so its objects come from ccache.
empty_pc="$(mktemp -d)"
PKG_CONFIG_LIBDIR="$empty_pc" PKG_CONFIG_PATH="" cmake -S "$root" -B "$root/build/nogame" "${common[@]}" \
  "${relwithdebinfo[@]}" -DLUMEN_GAME=OFF >/dev/null
rmdir "$empty_pc"
cmake --build "$root/build/nogame" -j "$jobs"
ctest --test-dir "$root/build/nogame" --output-on-failure -j "$test_jobs"

echo "== Release build (the package's code and flags: -O3, Debian's hardening)"
wait_build Release
# The sanitizer build: clang, ASan + UBSan, with the fuzz targets. Its system headers are
# precompiled (not under g++, whose bounds warnings then change with inlining).
build_behind sanitizer "$root/build/asan" \
  env CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/asan" "${common[@]}" -DLUMEN_PCH=ON \
  -DCMAKE_BUILD_TYPE=Debug -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON -DLUMEN_BENCH=OFF
take_test_times "$root/build/release"
ctest --test-dir "$root/build/release" --output-on-failure -j "$test_jobs"

echo "== package build (Release, as play.sh builds it, with Debian's hardening flags)"
# Its .debs are checked by lintian and installed into a clean root; the game is played headless there.
pkg="$root/build/package"
cmake -S "$root" -B "$pkg" "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DLUMEN_BENCH=OFF -DLUMEN_TESTS=OFF \
  -DLUMEN_PACKAGE=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$pkg" -j "$jobs" --target lumen lumen_install_files catalogues lumen-server lumen_server_install_files solve stagegen monkey \
  savecheck
rm -f "$pkg"/lumen_*.deb "$pkg"/lumen-server_*.deb
(cd "$pkg" && cpack -G DEB >/dev/null)
# The game and the server, each checked by lintian (info tags are shown; an error or a warning fails
# the run) and installed into a clean root.
for package in lumen lumen-server; do
  deb="$(ls "$pkg"/"$package"_*_"$(dpkg --print-architecture)".deb)"
  lintian -I --pedantic --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
  "$root/scripts/check-package.sh" "$deb"
done

echo "== sanitizer build (clang, ASan + UBSan, with the fuzz targets)"
wait_build sanitizer
take_test_times "$root/build/asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$test_jobs"

echo "== fuzzers (LUMEN_FUZZ_SECONDS each, 10 by default, $jobs at once; scripts/fuzz.sh alone is the long run)"
"$root/scripts/fuzz.sh" "${LUMEN_FUZZ_SECONDS:-10}"
echo "== monkey (a player's random hands: taps, held presses, drags, keys, pad, back key, service faults; ASan+UBSan, invariants every frame)"
# A fault fails the run: the monkey prints the shortest script that shows it.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build/asan/monkey" --seconds "${LUMEN_MONKEY_SECONDS:-90}" --shrink-seconds 15 --jobs "$jobs" \
  --out "$root/build/asan/monkey-faults"
echo "All tests passed."
