#!/usr/bin/env bash
# Builds Lumen twice (a normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test on both, then runs each fuzzer for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh"

echo "== normal build"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

echo "== sanitizer build (ASan + UBSan)"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMEN_SANITIZE=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

if [ -n "$(ls "$root"/fuzz/*.cpp 2>/dev/null)" ]; then
  echo "== fuzzers (clang, bounded runs)"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON -DLUMEN_BENCH=OFF >/dev/null
  cmake --build "$root/build/fuzz" -j "$jobs"
  for src in "$root"/fuzz/*.cpp; do
    name="$(basename "$src" .cpp)"
    corpus="$root/build/fuzz/corpus-$name"
    mkdir -p "$corpus"
    seeds="$root/fuzz/corpus/${name#fuzz_}"
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    echo "-- $name"
    "$root/build/fuzz/$name" -max_total_time="${LUMEN_FUZZ_SECONDS:-30}" -timeout=10 "$corpus" 2>&1 | tail -n 3
  done
fi
echo "All tests passed."
