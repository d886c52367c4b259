#!/usr/bin/env bash
# What the game window costs: CPU seconds per wall second, peak resident memory and threads of the
# game process under Xvfb, and its frame pacing while it animates, on each drawing path:
#   software: a display without GLX, so SDL's software renderer;
#   glx:      a display with GLX (Mesa's llvmpipe under Xvfb): the renderer the game picks there;
#   opengl:   the same display with SDL_RENDER_DRIVER=opengl, the OpenGL renderer on llvmpipe;
# for each case:
#   menu idle, stage idle (the first "S" stage), endless idle: nothing pressed;
#   press 0.5 s, press 2 s: the endless game, one group played every 0.5 s or every 2 s.
# Beside them, the floor: a plain SDL program on the same display that redraws its whole window
# at 60 Hz (with the software and, where there is GLX, the OpenGL renderer), and one that only
# waits for events. Frame intervals (p50, p99, max) are the times between two frames in a row
# while something moves.
# Usage: bench/window-cost.sh [BUILD_DIR] [SECONDS] [PATHS]   (default build/release, 20,
#        "software glx opengl")
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
seconds=${2:-20}
paths=${3:-software glx opengl}
game=$build/lumen
floor=$build/window_floor
[[ -x $game ]] || { echo "window-cost: no game binary at $game (build it first)" >&2; exit 1; }
[[ -x $floor ]] || { echo "window-cost: no window_floor at $floor (build with -DLUMEN_BENCH=ON)" >&2; exit 1; }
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

# start_display GLX|NOGLX: Xvfb chooses a free display and reports it on the descriptor it is given.
start_display() {
    [[ -n $xvfb_pid ]] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    local glx=()
    [[ $1 == NOGLX ]] && glx=(-extension GLX)
    rm -f "$work/display"
    Xvfb -displayfd 4 -screen 0 720x1280x24 -nolisten tcp "${glx[@]}" 4>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    [[ -s $work/display ]] || { echo "window-cost: Xvfb did not start" >&2; exit 1; }
    display=":$(tr -d ' \n' <"$work/display")"
}

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$1/status"; }

# measure NAME PID: CPU and memory of PID over the measured time, as one row.
measure() {
    local name=$1 pid=$2 start_cpu start_ns end_cpu end_ns
    start_cpu=$(cpu_ticks "$pid")
    start_ns=$(date +%s%N)
    sleep "$seconds"
    end_cpu=$(cpu_ticks "$pid")
    end_ns=$(date +%s%N)
    row_cpu=$(awk -v c=$((end_cpu - start_cpu)) -v t="$ticks" -v w=$((end_ns - start_ns)) 'BEGIN { printf "%.3f", (c / t) / (w / 1e9) }')
    row_mb=$(awk -v p="$(peak_kb "$pid")" 'BEGIN { printf "%.1f", p / 1024 }')
    row_threads=$(threads "$pid")
}

# percentiles FILE: "p50 / p99 / max" of the frame intervals (ms) in FILE, or "-".
percentiles() {
    [[ -s $1 ]] || { echo "-"; return; }
    sort -n "$1" | awk '{ v[NR] = $1 } END {
        i50 = int(NR * 0.50 + 0.5); if (i50 < 1) i50 = 1
        i99 = int(NR * 0.99 + 0.5); if (i99 < 1) i99 = 1; if (i99 > NR) i99 = NR
        printf "%.1f / %.1f / %.1f ms (%d)", v[i50], v[i99], v[NR], NR }'
}

# run_case PATH NAME SETUP LOOP LOOP_SECONDS: the setup lines bring the game where it is measured
# (2 s to settle), then the loop lines repeat for the measured time.
run_case() {
    local path=$1 name=$2 setup=$3 loop=$4 loop_seconds=$5
    local tag="$path-${name// /-}"
    local script=$work/$tag.script
    {
        printf '%s\n' "$setup"
        printf 'wait 2\nstate\n'
        local reps
        reps=$(awk -v s="$seconds" -v l="$loop_seconds" 'BEGIN { print int(s / l) + 4 }')
        for _ in $(seq "$reps"); do printf '%s\n' "$loop"; done
        echo "quit"
    } >"$script"
    mkfifo "$work/$tag.out"
    local driver=()
    [[ $path == opengl ]] && driver=(SDL_RENDER_DRIVER=opengl)
    env DISPLAY="$display" SDL_AUDIODRIVER=dummy LUMEN_FRAME_INTERVALS="$work/$tag.frames" "${driver[@]}" \
        "$game" --seed 7 --data-dir "$work/$tag-data" --skip-logo --script "$script" \
        >"$work/$tag.out" 2>"$work/$tag.err" &
    game_pid=$!
    # The first state line marks the end of the setup.
    grep -m1 -q G_MenuLevel <"$work/$tag.out" || { echo "window-cost: $tag: the game stopped early" >&2; cat "$work/$tag.err" >&2; exit 1; }
    cat "$work/$tag.out" >/dev/null &
    measure "$name" "$game_pid"
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=
    local renderer="OpenGL"
    grep -q "software renderer" "$work/$tag.err" && renderer="software"
    local pacing="-"
    [[ $name == press* ]] && pacing=$(percentiles "$work/$tag.frames")
    printf '| %-8s | %-13s | %-8s | %6s | %7s | %3s | %s |\n' "$path" "$name" "$renderer" "$row_cpu" "$row_mb" \
        "$row_threads" "$pacing"
}

# run_floor PATH MODE DRIVER: the plain program on this display.
run_floor() {
    local path=$1 mode=$2 driver=$3
    # As the game does, the software renderer draws into the window itself, not through OpenGL.
    env DISPLAY="$display" SDL_RENDER_DRIVER="$driver" SDL_FRAMEBUFFER_ACCELERATION=0 "$floor" "$mode" >/dev/null 2>"$work/floor.err" &
    game_pid=$!
    sleep 1
    measure "floor" "$game_pid"
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=
    local what="plain $mode"
    [[ $mode == redraw ]] && what="plain 60 Hz"
    printf '| %-8s | %-13s | %-8s | %6s | %7s | %3s | %s |\n' "$path" "$what" "$driver" "$row_cpu" "$row_mb" \
        "$row_threads" "-"
}

echo "window-cost: $seconds s a case, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "| path     | case          | renderer | CPU s/s | peak MB | threads | frame p50 / p99 / max |"
echo "|---|---|---|---|---|---|---|"
to_menu=$'click GameStartClick\nwait 1'
to_stage=$'click GameStartClick\nwait 1\nclick GamePlay1Click\nwait 1\nclick List000000\nwait 1'
to_endless=$'click GameStartClick\nwait 1\nclick GamePlay3Click\nwait 1'
for path in $paths; do
    case $path in
        software) start_display NOGLX ;;
        glx|opengl) start_display GLX ;;
        *) echo "window-cost: unknown path $path (software, glx, opengl)" >&2; exit 2 ;;
    esac
    run_case "$path" "menu idle" "$to_menu" "wait 2" 2
    run_case "$path" "stage idle" "$to_stage" "wait 2" 2
    run_case "$path" "endless idle" "$to_endless" "wait 2" 2
    run_case "$path" "press 0.5 s" "$to_endless" "playgroups 1" 0.5
    run_case "$path" "press 2 s" "$to_endless" $'playgroups 1\nwait 1.5' 2
    case $path in
        software) run_floor "$path" redraw software ;;
        glx) run_floor "$path" redraw software; run_floor "$path" redraw opengl ;;
        opengl) run_floor "$path" redraw opengl ;;
    esac
    run_floor "$path" wait software
done
echo "window-cost: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
