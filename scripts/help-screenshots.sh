#!/usr/bin/env bash
# Headless screenshots of the help in play, into docs/help/: the hint's ring and the redo button
# in play, the stage list's mark of a best reached with a hint, the end pop-up's "Show me" offer
# the solver's demonstration and the statistics screen, in each of the four languages.
#   scripts/help-screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=${1:-build/dev}
out=${2:-docs/help}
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
    echo "click GamePlay1Click"
    echo "click List000000"
    echo "wait 0.5"
    echo "playgroups 2"
    echo "wait 1"
    echo "click GameHintClick"
    echo "wait 0.3"
    echo "screenshot $out/hint-$code.png"
    echo "playgroups 200"
    echo "wait 1.5"
    echo "screenshot $out/show-me-offer-$code.png"
    echo "click ShowMeClick"
    echo "wait 3.2"
    echo "screenshot $out/show-me-playing-$code.png"
    echo "wait 20"
    echo "screenshot $out/show-me-done-$code.png"
    echo "click ShowMeStopClick"
    echo "wait 0.5"
    echo "click GameHintClick"
    echo "playgroups 200"
    echo "wait 1.5"
    echo "click PopupDisabled"
    echo "click GoToListClick"
    echo "wait 0.5"
    echo "screenshot $out/stage-list-hint-mark-$code.png"
    echo "click GameMenuClick"
    echo "click GamePlay3Click"
    echo "wait 0.5"
    echo "playgroups 300"
    echo "wait 1.5"
    echo "click PopupDisabled"
    echo "click MenuLeftHide"
    echo "wait 8"
    echo "click BtnStatistics"
    echo "wait 0.3"
    echo "screenshot $out/statistics-$code.png"
  } | "$build/lumen" --headless --seed 7 --data-dir "$data" --script - > /dev/null 2>&1
  rm -rf "$data"
done
