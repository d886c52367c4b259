#!/usr/bin/env bash
# Headless screenshots of the menu, a stage and a pop-up in each of the four languages, into
# docs/screenshots/ (menu-LANG.png, stage-LANG.png, popup-LANG.png). The language is chosen the
# way a player does it: by clicking the language drop-down of the options. A third argument
# names a file that gets the game's state line after each picture (scripts/screenshots.sh).
set -euo pipefail
build=${1:-build/dev}
out=${2:-docs/screenshots}
states=${3:-/dev/null}
cd "$(dirname "$0")/.."
mkdir -p "$out"
codes=(en ko ja zh_CN)
for index in 0 1 2 3; do
  code=${codes[$index]}
  data=$(mktemp -d)
  {
    echo "wait 2.1"
    echo "click GameStartClick"
    echo "click dropLang"
    echo "click LangOption$index"
    echo "wait 0.5"
    echo "screenshot $out/menu-$code.png"
    echo "state"
    echo "click GamePlay1Click"
    echo "click List000000"
    echo "wait 0.5"
    echo "playgroups 3"
    echo "wait 1"
    echo "screenshot $out/stage-$code.png"
    echo "state"
    echo "playgroups 200"
    echo "wait 1.5"
    echo "screenshot $out/popup-$code.png"
    echo "state"
  } | "$build/lumen" --headless --seed 7 --data-dir "$data" --script - 2> /dev/null | grep '^{' >> "$states"
  rm -rf "$data"
done
echo "wrote $out/{menu,stage,popup}-{en,ko,ja,zh_CN}.png"
