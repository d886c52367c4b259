#!/usr/bin/env bash
# What the game window costs: CPU seconds per wall second and peak resident memory of the game
# process over 20 s under Xvfb, drawn by SDL's software renderer (no GLX on the display), for
#   menu:  the start screen, nothing pressed;
#   stage: the endless game, one press every 2 s.
# Usage: bench/window-cost.sh [BUILD_DIR] [SECONDS]   (default build/release, 20)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
seconds=${2:-20}
game=$build/lumen
[[ -x $game ]] || { echo "window-cost: no game binary at $game (build it first)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "window-cost: Xvfb is not installed (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb chooses a free display and reports it on the descriptor it is given.
Xvfb -displayfd 4 -screen 0 720x1280x24 -nolisten tcp -extension GLX 4>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "window-cost: Xvfb did not start" >&2; exit 1; }
display=":$(tr -d ' \n' <"$work/display")"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# run NAME SETUP LOOP: the setup lines bring the game where it is measured (2 s to settle), then
# the loop lines repeat for the measured time; CPU is read when the loop begins and ends.
run() {
    local name=$1 setup=$2 loop=$3
    local script=$work/$name.script
    {
        printf '%s\n' "$setup"
        printf 'wait 2\n'
        echo "state"
        local reps=$(( (seconds + 1) / 2 + 2 ))
        for _ in $(seq "$reps"); do printf '%s\n' "$loop"; done
        echo "quit"
    } >"$script"
    mkfifo "$work/$name.out"
    DISPLAY=$display SDL_AUDIODRIVER=dummy "$game" --seed 7 --data-dir "$work/$name-data" --skip-logo \
        --script "$script" >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
    # The first state line marks the end of the setup.
    grep -m1 -q G_MenuLevel <"$work/$name.out" || { echo "window-cost: $name: the game stopped early" >&2; cat "$work/$name.err" >&2; exit 1; }
    cat "$work/$name.out" >/dev/null &
    local start_cpu start_ns end_cpu end_ns peak
    start_cpu=$(cpu_ticks "$game_pid")
    start_ns=$(date +%s%N)
    sleep "$seconds"
    end_cpu=$(cpu_ticks "$game_pid")
    end_ns=$(date +%s%N)
    peak=$(peak_kb "$game_pid")
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=
    awk -v n="$name" -v c=$((end_cpu - start_cpu)) -v t="$ticks" -v w=$((end_ns - start_ns)) -v p="$peak" \
        'BEGIN { printf "%-6s cpu %.3f s per wall s   peak rss %.1f MB\n", n, (c / t) / (w / 1e9), p / 1024 }'
}

run menu "wait 0.5" "wait 2"
run stage $'click GameStartClick\nwait 1\nclick GamePlay3Click\nwait 1' $'playgroups 1\nwait 1.5'
