#!/bin/bash
# CPU taken by trelmo when its only meter sits on a serial port that cannot be opened, for a
# baseline binary and the current one in the same run.
#   bench/polling/dead_port_cpu.sh BASELINE_TRELMO CURRENT_TRELMO [SECONDS]
# Prints, for each binary, the CPU seconds over the measured window and the share of one core.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 BASELINE_TRELMO CURRENT_TRELMO [SECONDS]" >&2; exit 2; }
seconds=${3:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp1251() { iconv -f UTF-8 -t CP1251 | sed 's/$/\r/'; }

# One meter on a device that does not exist; one parameter selected.
{
    printf '%s\n' 1 Dead /dev/ttyDEAD0 9600 001 12345 1 1 1 100 10000 0 N 100 0 0 1000 0 1 1 0 2 0 1
    printf '%s\n' 0 "" 0 "" "Мёртвый порт" 0 32100 0
} | cp1251 >"$work/SEB_2.cfg"

# utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

measure() {
    local binary=$1 dir="$work/run$2"
    mkdir -p "$dir/runtime"
    cp "$work/SEB_2.cfg" "$dir/"
    XDG_RUNTIME_DIR="$dir/runtime" TRELMO_REGISTRY="$dir/registry" \
        "$binary" --headless --dir "$dir" >"$dir/out" 2>&1 &
    local pid=$!
    sleep 2  # start-up is not what is measured
    local before
    before=$(ticks "$pid")
    sleep "$seconds"
    local after
    after=$(ticks "$pid")
    kill -TERM "$pid"
    wait "$pid" || true
    local hz
    hz=$(getconf CLK_TCK)
    awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v name="$binary" \
        'BEGIN { printf "%-40s %6.2f s CPU in %d s = %5.1f %% of a core\n", name, t / hz, s, 100 * t / hz / s }'
}

measure "$1" 1
measure "$2" 2
