#!/usr/bin/env bash
# Draws the README's screenshots from the current build, headless (seed 7, a fresh data folder):
# the menu, the S stage list, stage 1 in play, stage 1 cleared, the skin choice and the endless
# game with the gem skin, then the menu, a stage and a pop-up in each language
# (scripts/language-screenshots.sh). Beside them, docs/screenshots/shown.json records what each
# picture shows of the stage data (the stage and its three targets), so a test can tell when the
# pictures no longer match the stages: then run this script again.
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=${1:-build/dev}
out=${2:-docs/screenshots}
cd "$(dirname "$0")/.."
mkdir -p "$out"
data=$(mktemp -d)
states=$(mktemp)
trap 'rm -rf "$data" "$states"' EXIT

shot() { printf 'screenshot %s/%s.png\nstate\n' "$out" "$1"; }
{
  echo "wait 2.1"
  echo "click GameStartClick"
  echo "wait 0.5"
  shot menu
  echo "click GamePlay1Click"
  echo "wait 0.5"
  shot stage-list
  echo "click List000000"
  echo "wait 0.5"
  echo "playgroups 3"
  echo "frames 8"
  shot stage
  echo "playgroups 200"
  echo "wait 1.5"
  shot stage-clear
  echo "click PopupDisabled"
  echo "click ShowSkinSelect"
  echo "wait 0.3"
  shot skins
  echo "click ClickSkin01"
  echo "click GameMenuClick"
  echo "click GamePlay3Click"
  echo "wait 1"
  echo "playgroups 6"
  echo "wait 1"
  shot endless
  echo "quit"
} | "$build/lumen" --headless --seed 7 --data-dir "$data" --script - 2>/dev/null | grep '^{' > "$states"

scripts/language-screenshots.sh "$build" "$out" "$states" > /dev/null

python3 - "$out" "$states" <<'PY'
import json, sys
out, states = sys.argv[1], sys.argv[2]
names = ['menu', 'stage-list', 'stage', 'stage-clear', 'skins', 'endless']
names += ['%s-%s' % (kind, code) for code in ('en', 'ko', 'ja', 'zh_CN') for kind in ('menu', 'stage', 'popup')]
lines = [json.loads(l) for l in open(states)]
if len(lines) != len(names):
    sys.exit('screenshots.sh: %d states for %d pictures' % (len(lines), len(names)))
def fnv(path):  # FNV-1a, 64 bits: the test checks that the record belongs to these pictures
    h = 0xcbf29ce484222325
    for b in open(path, 'rb').read():
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return '%016x' % h
shown = {}
for name, s in zip(names, lines):
    entry = {'file': fnv('%s/%s.png' % (out, name))}
    if s.get('G_CurrStage', -1) >= 0 and s.get('G_GameMode') in (1, 2):
        entry.update({'set': 'S' if s['G_GameMode'] == 1 else 'B', 'stage': s['G_CurrStage'] + 1,
                      'targets': [int(t) for t in s['targets']]})
    shown[name + '.png'] = entry
with open('%s/shown.json' % out, 'w') as f:
    json.dump(shown, f, indent=2, sort_keys=True)
    f.write('\n')
print('wrote %d pictures in %s and shown.json' % (len(names), out))
PY
