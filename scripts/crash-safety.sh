#!/usr/bin/env bash
# Crash safety of the save files: plays the game headless (stage, options, endless: saves at
# every step), kills it with SIGKILL at a random moment, and checks the data folder after every
# kill: each save file is read whole, nothing was kept aside as unreadable, and no record went
# backwards (tools/savecheck). The next round plays on in the same folder.
#   scripts/crash-safety.sh [ROUNDS (200)] [BUILD_DIR (build/dev)]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-200}"
build="${2:-$root/build/dev}"
lumen="$build/lumen"
savecheck="$build/savecheck"
for program in "$lumen" "$savecheck"; do
  [ -x "$program" ] || { echo "crash-safety: $program is not built" >&2; exit 2; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/lumen-crash-XXXXXX")"
trap 'rm -rf "$work"' EXIT
data="$work/home/Data"

# One session: a stage to its end and back to the list, the sound option twice, then endless
# games one after another until an advert covers the board.
{
  printf 'wait 2.1\nclick GameStartClick\nclick SoundClick\nclick GamePlay1Click\nclick List000000\n'
  printf 'wait 0.5\nplaygroups 80\nwait 1.5\nclick SprPlayEndList\nclick GameMenuClick\nclick SoundClick\n'
  printf 'click GamePlay3Click\nwait 0.5\nplaygroups 1000\nwait 1.5\n'
  for _ in $(seq 8); do printf 'click SprPlayEndRestart\nwait 0.5\nplaygroups 1000\nwait 1.5\n'; done
} > "$work/play.lumen"

killed=0 leftovers=0 failures=0
for round in $(seq "$rounds"); do
  "$lumen" --headless --seed "$round" --data-dir "$work/home" --script "$work/play.lumen" >/dev/null 2>&1 &
  pid=$!
  # 0 to 0.25 s: a whole session takes about that long, so most kills land while it saves.
  sleep "0.$(printf '%03d' $((RANDOM % 250)))"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
  wait "$pid" 2>/dev/null || true
  # A kill before the game made its data folder leaves nothing to check.
  [ -d "$data" ] || continue
  leftovers=$((leftovers + $(find "$data" -maxdepth 1 -name '*.tmp-*' | wc -l)))
  if ! "$savecheck" --data "$data" --previous "$work/snapshot" --write "$work/snapshot.new" > "$work/check.txt"; then
    failures=$((failures + 1))
    echo "round $round:" >&2
    cat "$work/check.txt" >&2
  fi
  [ -f "$work/snapshot.new" ] && mv "$work/snapshot.new" "$work/snapshot"
done

# A clean start removes what the killed saves left behind.
"$lumen" --headless --frames 1 --data-dir "$work/home" >/dev/null 2>&1
remaining="$(find "$data" -maxdepth 1 -name '*.tmp-*' | wc -l)"
records="$(wc -l < "$work/snapshot" 2>/dev/null || echo 0)"
echo "crash-safety: $rounds rounds, $killed killed while running, $leftovers temporary files left by killed saves" \
     "($remaining after the next start), $records records kept, $failures rounds with a fault"
[ "$failures" -eq 0 ] && [ "$remaining" -eq 0 ]
