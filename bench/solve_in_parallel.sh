#!/bin/sh
# Runs a `solve` binary on every board of a board file, one process per board pinned to a core
# (the one-thread figures of bench_solver, for any build of `solve`, e.g. an older one to compare
# with), and prints each board's value and the total.
#
#   bench/solve_in_parallel.sh SOLVE BOARDS.txt "0 1 2 3" --goal classic --seconds 10 --threads 1
set -eu
solve=$1 boards=$2 cpus=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One file per board: boards are separated by blank lines.
awk -v dir="$work" 'BEGIN { n = 1 } /^[ \t\r]*$/ { if (open) { n++; open = 0 } next } { print > (dir "/board" n ".txt"); open = 1 }' "$boards"
set -- "$@"
ncpu=$(echo $cpus | wc -w)
ls "$work"/board*.txt | sort -V | awk '{ print NR - 1, $0 }' | while read -r i file; do
    cpu=$(echo $cpus | cut -d' ' -f$(( i % ncpu + 1 )))
    echo "$cpu $file"
done > "$work/plan"
# Each core works through its own boards in turn.
for cpu in $cpus; do
    (grep "^$cpu " "$work/plan" | while read -r c file; do
        taskset -c "$c" "$solve" "$file" "$@" | sed -n 's/^board 1: \([0-9-]*\).*/\1/p' > "$file.value"
    done) &
done
wait
total=0
for file in $(ls "$work"/board*.txt | sort -V); do
    value=$(cat "$file.value")
    echo "$(basename "$file" .txt) $value"
    total=$((total + value))
done
echo "total $total"
