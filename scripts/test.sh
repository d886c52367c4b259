#!/usr/bin/env bash
# Builds Lumen twice (a normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test on both, then runs each fuzzer for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh"

echo "== normal build"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_CHECK_INVARIANTS=ON >/dev/null
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

echo "== sanitizer build (clang, ASan + UBSan, with the fuzz targets)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON -DLUMEN_BENCH=OFF >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

echo "== fuzzers (bounded runs)"
for src in "$root"/fuzz/*.cpp; do
  [ -e "$src" ] || continue
  name="$(basename "$src" .cpp)"
  corpus="$root/build/asan/corpus-$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/corpus/${name#fuzz_}"
  if [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
  echo "-- $name"
  "$root/build/asan/$name" -max_total_time="${LUMEN_FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=2048 \
    "$corpus" 2>&1 | tail -n 2
done
echo "== monkey (random taps, back presses and waits under ASan+UBSan, invariants every frame)"
# A fault fails the run: the monkey prints the shortest script that shows it.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build/asan/monkey" --seconds "${LUMEN_MONKEY_SECONDS:-90}" --shrink-seconds 15 --jobs "$jobs" \
  --out "$root/build/asan/monkey-faults"
echo "All tests passed."
