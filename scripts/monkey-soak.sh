#!/usr/bin/env bash
# Runs the monkey for an hour (LUMEN_MONKEY_SECONDS to change) on the ASan+UBSan build, every
# core busy, and leaves the shortest script of each fault in build/asan/monkey-soak.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON -DLUMEN_BENCH=OFF >/dev/null
cmake --build "$root/build/asan" -j "$(nproc)" --target monkey lumen
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build/asan/monkey" --seconds "${LUMEN_MONKEY_SECONDS:-3600}" --jobs "$(nproc)" \
  --first-seed "${LUMEN_MONKEY_FIRST_SEED:-1}" --shrink-seconds 300 --out "$root/build/asan/monkey-soak"
