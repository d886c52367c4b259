#!/usr/bin/env bash
# Builds Lumen four ways, every one with warnings as errors: a normal build, the solver tools alone
# without the game's packages, and one with AddressSanitizer and UndefinedBehaviorSanitizer, each
# running every test (the normal one with the per-frame invariant checks on); and the optimised,
# hardened package build of the programs (its code is the normal build's at -O3), which makes the
# Debian package, checks it with lintian and plays a stage from it installed into a clean root. Then
# runs each fuzzer for a bounded time, and the monkey under the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh"

echo "== normal build"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_WERROR=ON \
  -DLUMEN_CHECK_INVARIANTS=ON >/dev/null
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

echo "== package build (Release, as play.sh builds it, with Debian's hardening flags)"
# Its .deb is checked by lintian, installed into a clean root and played headless from there.
pkg="$root/build/package"
cmake -S "$root" -B "$pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_BENCH=OFF -DLUMEN_TESTS=OFF \
  -DLUMEN_WERROR=ON -DLUMEN_PACKAGE=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$pkg" -j "$jobs" --target lumen lumen_install_files catalogues lumen-server solve stagegen monkey \
  savecheck
rm -f "$pkg"/lumen_*.deb
(cd "$pkg" && cpack -G DEB >/dev/null)
deb="$(ls "$pkg"/lumen_*_"$(dpkg --print-architecture)".deb)"
# Info tags are shown; an error or a warning fails the run.
lintian -I --pedantic --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
"$root/scripts/check-package.sh" "$deb"

echo "== solver tools without the game (no SDL2, cairo, fontconfig or HTTP package visible)"
empty_pc="$(mktemp -d)"
PKG_CONFIG_LIBDIR="$empty_pc" PKG_CONFIG_PATH="" cmake -S "$root" -B "$root/build/nogame" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_GAME=OFF -DLUMEN_WERROR=ON >/dev/null
rmdir "$empty_pc"
cmake --build "$root/build/nogame" -j "$jobs"
ctest --test-dir "$root/build/nogame" --output-on-failure -j "$jobs"

echo "== sanitizer build (clang, ASan + UBSan, with the fuzz targets)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON -DLUMEN_BENCH=OFF -DLUMEN_WERROR=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

echo "== fuzzers (bounded runs: LUMEN_FUZZ_SECONDS each, 20 by default, to keep a run on two cores near 25 minutes)"
for src in "$root"/fuzz/*.cpp; do
  [ -e "$src" ] || continue
  name="$(basename "$src" .cpp)"
  corpus="$root/build/asan/corpus-$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/corpus/${name#fuzz_}"
  if [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
  echo "-- $name"
  "$root/build/asan/$name" -max_total_time="${LUMEN_FUZZ_SECONDS:-20}" -timeout=10 -rss_limit_mb=2048 \
    "$corpus" 2>&1 | tail -n 2
done
echo "== monkey (a player's random hands: taps, held presses, drags, keys, pad, back key, service faults; ASan+UBSan, invariants every frame)"
# A fault fails the run: the monkey prints the shortest script that shows it.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build/asan/monkey" --seconds "${LUMEN_MONKEY_SECONDS:-90}" --shrink-seconds 15 --jobs "$jobs" \
  --out "$root/build/asan/monkey-faults"
echo "All tests passed."
