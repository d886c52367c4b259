#!/usr/bin/env bash
# Runs every fuzzer of the ASan+UBSan build for SECONDS each (the first argument, default 600: the
# long run; scripts/test.sh runs each for LUMEN_FUZZ_SECONDS, 10 by default), LUMEN_FUZZ_JOBS at once
# (default: every core). Each starts from its seeds in fuzz/corpus/ and from what it found in
# earlier runs (build/asan/corpus-NAME). A fault fails the run; its input is left in build/asan/ as
# NAME-crash-*, for `build/asan/NAME FILE` to replay. Makes build/asan first when it is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
jobs="${LUMEN_FUZZ_JOBS:-$(nproc)}"
build="$root/build/asan"

names=()
for src in "$root"/fuzz/*.cpp; do
  [ -e "$src" ] && names+=("$(basename "$src" .cpp)")
done
[ ${#names[@]} -gt 0 ] || exit 0
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON -DLUMEN_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target "${names[@]}"

logs="$build/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
# Leaves the fuzzer's exit status in NAME.rc, its output in NAME.log.
run_one() {
  local name="$1" corpus="$build/corpus-$1" seeds="$root/fuzz/corpus/${1#fuzz_}" status=0
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
  "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/$name-" \
    "$corpus" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$logs/$name.rc"
}
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  if [ "$(cat "$logs/$name.rc")" = 0 ]; then
    echo "-- $name"
    tail -n 2 "$logs/$name.log"
  else
    echo "-- $name FAILED (exit status $(cat "$logs/$name.rc")):"
    tail -n 40 "$logs/$name.log"
    failed=1
  fi
done
exit "$failed"
