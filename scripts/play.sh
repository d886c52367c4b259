#!/usr/bin/env bash
# Installs what is missing, builds Lumen and starts the game. Arguments go to the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target lumen
exec "$root/build/release/lumen" "$@"
