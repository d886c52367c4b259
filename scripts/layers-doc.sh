#!/usr/bin/env bash
# Writes the library table of docs/architecture.md and docs/layers.dot from the CMake targets, and
# draws docs/layers.png from that graph (graphviz; transitive edges left out of the picture).
# ctest's layers.architecture_doc fails until the committed files match the targets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/layers-doc}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake -DWRITE=ON -DTABLE="$build/layer-checks/layers-table.md" -DDOT="$build/layer-checks/layers.dot" \
  -DDOC="$root/docs/architecture.md" -DDOC_DOT="$root/docs/layers.dot" -P "$root/cmake/CheckArchitectureDoc.cmake"
tred "$root/docs/layers.dot" | dot -Tpng -Gdpi=110 -o "$root/docs/layers.png"
echo "Wrote docs/architecture.md (table), docs/layers.dot and docs/layers.png"
