#!/usr/bin/env bash
# Builds Lumen four ways, every one with warnings as errors: a normal build, the solver tools alone
# without the game's packages, and one with AddressSanitizer and UndefinedBehaviorSanitizer, each
# running every test (the normal one with the per-frame invariant checks on); and the optimised Release
# build of the programs, as play.sh makes the game (built only: its code is the normal build's at -O3).
# The normal build also makes the Debian package and starts the game from it unpacked. Then runs each
# fuzzer for a bounded time, and the random-tap monkey under the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh"

echo "== normal build"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_WERROR=ON \
  -DLUMEN_CHECK_INVARIANTS=ON >/dev/null
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

echo "== Debian package (unpacked into a throw-away root and started headless from there)"
rm -f "$root"/build/test/lumen_*.deb
(cd "$root/build/test" && cpack -G DEB >/dev/null)
deb="$(ls "$root"/build/test/lumen_*_"$(dpkg --print-architecture)".deb)"
deb_root="$(realpath "$(mktemp -d)")"
dpkg -x "$deb" "$deb_root"
state="$(cd "$deb_root" && ./usr/bin/lumen --headless --seed 7 --data-dir "$deb_root/data" --script - \
  < "$root/tests/install/installed_stage.lumen" 2>/dev/null)"
for want in "\"G_RootPAthdataPath\":\"jar:file://$deb_root/usr/share/lumen!/assets/\"" '"stageInPlay":0' \
    '"playable":true'; do
  grep -qF "$want" <<<"$state" || { echo "the unpacked $(basename "$deb") shows no $want"; exit 1; }
done
rm -rf "$deb_root"
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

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

echo "== release build of the programs (as play.sh makes the game; built, not run)"
cmake -S "$root" -B "$root/build/release-check" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_BENCH=OFF \
  -DLUMEN_WERROR=ON >/dev/null
cmake --build "$root/build/release-check" -j "$jobs" --target lumen lumen-server solve stagegen monkey savecheck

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
echo "== monkey (random taps, back presses and waits under ASan+UBSan, invariants every frame)"
# A fault fails the run: the monkey prints the shortest script that shows it.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build/asan/monkey" --seconds "${LUMEN_MONKEY_SECONDS:-90}" --shrink-seconds 15 --jobs "$jobs" \
  --out "$root/build/asan/monkey-faults"
echo "All tests passed."
