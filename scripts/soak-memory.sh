#!/usr/bin/env bash
# Memory soak: runs the headless game with automatic play on the first "S" stage for a span of
# wall time (or a number of frames) and prints, at every interval, the frames run, the resident
# memory of the game process and the lengths of the board's log and undo lists. At the end it
# compares the last figure with the first one taken after the warm-up, and fails when memory grew
# by more than the allowed margin.
#
#   scripts/soak-memory.sh [--minutes M] [--frames N] [--interval S] [--warmup S]
#                          [--max-growth-mb MB] [--lumen PATH]
#
# Defaults: 10 minutes, no frame limit, a figure every 30 s, 60 s of warm-up, 16 MB of growth
# allowed, and the game binary of build/play (play.sh's), build/release, build/dev or build/test (the first one built).
# An hour's soak: scripts/soak-memory.sh --minutes 60
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

minutes=10
frames=0
interval=30
warmup=60
max_growth_mb=16
lumen=""
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --interval) interval="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --max-growth-mb) max_growth_mb="$2"; shift 2 ;;
    --lumen) lumen="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [ -z "$lumen" ]; then
  for candidate in "$root"/build/play/lumen "$root"/build/release/lumen "$root"/build/dev/lumen "$root"/build/test/lumen; do
    if [ -x "$candidate" ]; then lumen="$candidate"; break; fi
  done
fi
if [ -z "$lumen" ] || [ ! -x "$lumen" ]; then
  echo "no game binary: build one first (see README.md) or pass --lumen PATH" >&2
  exit 2
fi

work="$(mktemp -d /tmp/lumen-soak-XXXXXX)"
game_pid=""
cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then kill "$game_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The script, fed to the game as it reads it: to the first stage with the developer tools shown,
# then automatic play in blocks of frames, each followed by a state line. The automatic run stops
# by itself after 100000 games, so it is stopped and started again every 150000 frames.
block=6000
restart_every=25
script() {
  printf 'wait 2.1\nclick GameStartClick\nclick toggleTest\nframes 1\n'
  printf 'click GamePlay1Click\nclick List000000\nwait 0.5\nclick AutoGameStart\nstate\n'
  local b=0
  while [ "$frames" -eq 0 ] || (( b * block < frames )); do
    b=$((b + 1))
    printf 'frames %d\nstate\n' "$block"
    if (( b % restart_every == 0 )); then printf 'click AutoGameStop\nclick AutoGameStart\n'; fi
  done
  printf 'quit\n'
}

"$lumen" --headless --developer --seed 7 --data-dir "$work/data" --script - < <(script 2>/dev/null) \
  > "$work/states.jsonl" 2> "$work/console.txt" &
game_pid=$!

field() { # the last value of a numeric field in the state lines
  tail -n 1 "$work/states.jsonl" 2>/dev/null | grep -o "\"$1\":[0-9.]*" | head -n 1 | cut -d: -f2
}
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null || true; }

echo "game: $lumen (pid $game_pid), for $minutes min$( [ "$frames" -gt 0 ] && echo " or $frames frames")"
printf '%8s %12s %10s %12s %13s\n' "seconds" "frames" "RSS (MB)" "BeadLogData" "BeadTurnList"
start=$(date +%s)
baseline_kb=""
last_kb=""
peak_kb=0
ended_by="time"
while :; do
  sleep "$interval"
  now=$(date +%s)
  elapsed=$(( now - start ))
  if ! kill -0 "$game_pid" 2>/dev/null; then ended_by="the game ending"; break; fi
  kb="$(rss_kb)"
  [ -n "$kb" ] || { ended_by="the game ending"; break; }
  last_kb="$kb"
  (( kb > peak_kb )) && peak_kb="$kb"
  if [ -z "$baseline_kb" ] && (( elapsed >= warmup )); then baseline_kb="$kb"; fi
  printf '%8d %12s %10s %12s %13s\n' "$elapsed" "$(field frame)" "$(mb "$kb")" \
    "$(field BeadLogData)" "$(field BeadTurnList)"
  if (( elapsed >= minutes * 60 )); then break; fi
done

if kill -0 "$game_pid" 2>/dev/null; then
  kill "$game_pid"
  wait "$game_pid" 2>/dev/null || true
else
  wait "$game_pid" || { echo "the game failed:"; tail -n 5 "$work/console.txt"; exit 1; }
fi
game_pid=""

if [ -z "$baseline_kb" ] || [ -z "$last_kb" ]; then
  echo "too short to judge: no figure after the ${warmup} s warm-up"
  exit 1
fi
growth_kb=$(( last_kb - baseline_kb ))
printf 'ended by %s; after warm-up %s MB, at the end %s MB (growth %s MB), peak %s MB\n' "$ended_by" \
  "$(mb "$baseline_kb")" "$(mb "$last_kb")" "$(mb "$growth_kb")" "$(mb "$peak_kb")"
if (( growth_kb > max_growth_mb * 1024 )); then
  echo "memory grew by more than $max_growth_mb MB"
  exit 1
fi
echo "memory is flat (within $max_growth_mb MB)"
