#!/usr/bin/env bash
# Installs what playing needs, builds Lumen and starts the game. Arguments go to the game.
# (The tests, the server and the benchmarks are left out: test.sh builds those.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" play
cmake -S "$root" -B "$root/build/play" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_BENCH=OFF -DLUMEN_TESTS=OFF \
  -DLUMEN_SERVER=OFF >/dev/null
cmake --build "$root/build/play" --target lumen
exec "$root/build/play/lumen" "$@"
