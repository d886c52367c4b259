#!/usr/bin/env bash
# Installs the Debian packages Lumen needs. Does nothing when all are there.
#   install-deps.sh play   what building and playing the game needs (play.sh)
#   install-deps.sh        that, and what the tests, the sanitizer build, the server and the benchmarks
#                          need (test.sh)
set -euo pipefail

play_packages=(
  build-essential cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core fonts-noto-cjk gettext
  libxml2-dev libssl-dev openssl libsqlite3-dev libtomlplusplus-dev libcli11-dev nlohmann-json3-dev
  libcpp-httplib-dev
)
test_packages=(
  clang libclang-rt-14-dev clang-format ccache libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool xauth libgl1-mesa-dri libglx-mesa0 graphviz gnuplot-nox
  desktop-file-utils appstream strace man-db groff-base dpkg-dev file lintian systemd adduser
  libboost-dev libpqxx-dev libpq-dev libhiredis-dev libargon2-dev libutf8proc-dev libjemalloc2 postgresql-15 redis-server wrk
)

case "${1:-test}" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [play|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
