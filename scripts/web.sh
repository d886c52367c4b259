#!/usr/bin/env bash
# Builds Lumen for the browser into build/web/ and serves it on loopback.
#   web.sh [--port N]     installs what is missing, builds, serves http://127.0.0.1:N/ (8080)
#   web.sh --build-only   stops after the build
#   web.sh --test         builds, then runs the browser tests in headless Chromium (tools/web/tests)
#   web.sh --bench        builds, then prints the page's figures (download, first frame, frame times)
# The page is static: build/web/ can be put behind any web server (see the README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode=serve
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) mode=build ;;
    --test) mode=test ;;
    --bench) mode=bench ;;
    --port) port="$2"; shift ;;
    *) echo "usage: $0 [--build-only | --test | --bench] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

out="$root/build/web"
# The native programs (webdata, savecheck): a build of their own unless LUMEN_WEB_NATIVE names
# one already configured (CI passes the Release build it has just made).
native="${LUMEN_WEB_NATIVE:-$root/build/web-native}"
wasm="$root/build/web-wasm"
staged="$root/build/web-data"
npm_dir="$root/build/web-npm"
# Debian's Emscripten finds its JavaScript packages (acorn and others) here.
export NODE_PATH=/usr/share/nodejs

# ---- What is missing
"$root/scripts/install-deps.sh" play
# Each program the build and the tests run, and the Debian package that brings it (Node.js and
# npm may come from elsewhere: a working node and npm are enough).
missing=()
for need in em++:emscripten chromium:chromium node:nodejs npm:npm; do
  command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
mkdir -p "$npm_dir"
if ! cmp -s "$root/tools/web/package-lock.json" "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules" ]; then
  cp "$root/tools/web/package.json" "$root/tools/web/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi

# ---- What the browser cannot make: drawn, synthesised and checked natively
[ -n "${LUMEN_WEB_NATIVE:-}" ] ||
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_TESTS=OFF -DLUMEN_BENCH=OFF \
    -DLUMEN_SERVER=OFF >/dev/null
targets=(webdata catalogues)
[ "$mode" = test ] && targets+=(savecheck)  # the tests read the browser's saves with the desktop's reader
cmake --build "$native" --target "${targets[@]}"
rm -rf "$staged" "$out"
mkdir -p "$staged/data/assets" "$out"
"$native/webdata" "$out" --assets "$root/assets"
mv "$out/assets/BeadListData_S.xml" "$out/assets/BeadListData_B.xml" "$staged/data/assets/"
rmdir "$out/assets"
cp "$root/assets/lumen.toml" "$root/assets/realtime.json" "$staged/data/assets/"
mkdir -p "$staged/data/locale"
cp -r "$native/locale/." "$staged/data/locale/"

# ---- The game in WebAssembly
emcmake cmake -S "$root" -B "$wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_WEB=ON \
  -DLUMEN_WEB_DATA="$staged/data" >/dev/null
cmake --build "$wasm" --target lumen_web_main
cp "$wasm/lumen.js" "$wasm/lumen.wasm" "$wasm/lumen.data" "$out/"

# ---- The page
cp "$root/tools/web/index.html" "$root/tools/web/lumen-page.js" "$out/"
mkdir -p "$out/noble" "$out/fonts"
noble="$npm_dir/node_modules/@noble/ciphers/esm"
cp "$noble/aes.js" "$noble/_polyval.js" "$noble/utils.js" "$out/noble/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$out/fonts/"
chmod -R a+rX "$out"
echo "web.sh: the page is in $out"

case "$mode" in
  build) exit 0 ;;
  test)
    LUMEN_WEB_NPM="$npm_dir" exec node "$root/tools/web/tests/run.mjs" "$out" --savecheck "$native/savecheck" \
      --shots "$root/build/web-test" ;;
  bench) LUMEN_WEB_NPM="$npm_dir" exec node "$root/tools/web/tests/bench.mjs" "$out" ;;
  serve)
    echo "web.sh: serving http://127.0.0.1:$port/ (Ctrl+C stops)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out" ;;
esac
