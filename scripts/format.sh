#!/usr/bin/env bash
# Formats the C++ sources with .clang-format (clang-format 14: another release lays some lines out
# differently). scripts/format.sh formats every tracked or new .cpp and .h file (or the files
# given); --check changes nothing, names each file that is not formatted and fails if there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
formatter="$(command -v clang-format-14 || command -v clang-format || true)"
[ -n "$formatter" ] || { echo "format.sh: no clang-format (install-deps.sh installs it)" >&2; exit 2; }
version="$("$formatter" --version)"
[[ "$version" =~ version\ 14\. ]] || echo "format.sh: $version, not 14: some lines may come out otherwise" >&2

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0
if $check; then
  unformatted=()
  for file in "${files[@]}"; do
    "$formatter" --style=file "$file" | cmp -s - "$file" || unformatted+=("$file")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    echo "format.sh: ${#unformatted[@]} of ${#files[@]} files; scripts/format.sh formats them" >&2
    exit 1
  fi
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$formatter" --style=file -i
fi
