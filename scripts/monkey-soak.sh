#!/usr/bin/env bash
# The long soak: the monkey plays 1,000,000 actions (LUMEN_MONKEY_ACTIONS to change) on the
# ASan+UBSan build, LUMEN_MONKEY_JOBS seeds at once (default: every core), and leaves the shortest
# script of each fault in build/asan/monkey-soak. Further arguments go to the monkey.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON -DLUMEN_BENCH=OFF >/dev/null
cmake --build "$root/build/asan" -j "${LUMEN_MONKEY_JOBS:-$(nproc)}" --target monkey lumen
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build/asan/monkey" --total-actions "${LUMEN_MONKEY_ACTIONS:-1000000}" --jobs "${LUMEN_MONKEY_JOBS:-$(nproc)}" \
  --first-seed "${LUMEN_MONKEY_FIRST_SEED:-1}" --shrink-seconds 300 --out "$root/build/asan/monkey-soak" "$@"
