#!/bin/sh
# Peak memory (RSS) and time of `hourview --export xlsx --form 1` on a generated 100 MB profile file,
# with /usr/bin/time on the real binary; given a second binary (an older build), runs it on the same
# file for comparison. Target: the peak stays under 64 MB, whatever the size of the file.
#
#   bench/hourview/memory_bench.sh [BUILD_DIR] [BASELINE_BINARY] [MEGABYTES]
set -eu

build=${1:-build}
baseline=${2:-}
megabytes=${3:-100}
binary=$build/bin/hourview
[ -x /usr/bin/time ] || { echo "memory_bench: /usr/bin/time is missing (apt-get install -y time)" >&2; exit 2; }
[ -x "$binary" ] || { echo "memory_bench: $binary is missing; build the target hourview" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
profile=$work/Big_pr1.txt

# The header, then half-hour lines of March 2024 over and over, as many as fill the size.
printf '%s\r\n' 'Дата;Время;"энергия (кВт·ч)";"P(кВт)";"-";"-";' | iconv -f UTF-8 -t CP1251 > "$profile"
awk -v bytes=$((megabytes * 1024 * 1024)) 'BEGIN {
    for (size = 0; size < bytes; ++i) {
        s = i % 1488
        line = sprintf("%02d.03.24 %02d:%02d;%g;%g;-;-;\r\n", int(s / 48) + 1, int(s / 2) % 24, s % 2 * 30,
                       (i % 1000) / 100, (i % 300) / 10)
        printf "%s", line
        size += length(line)
    }
}' >> "$profile"

# Prints "peak-kB seconds" of one export; the report goes to $work/$2.
measure() {
    /usr/bin/time -f '%M %e' -o "$work/time.txt" \
        "$1" --dir "$work" --export xlsx --form 1 "$profile" -o "$work/$2" 2> "$work/err.txt" ||
        { echo "memory_bench: $1 failed: $(cat "$work/err.txt")" >&2; exit 1; }
    tail -n 1 "$work/time.txt"
}

report() {
    awk -v name="$1" -v kb="$2" -v s="$3" -v bin="$4" \
        'BEGIN { printf "%-9s peak RSS %7.1f MB   time %6.2f s   (%s)\n", name, kb / 1024, s, bin }'
}

size_mb=$(du -m "$profile" | cut -f1)
echo "input: $size_mb MB, $(wc -l < "$profile") lines"
set -- $(measure "$binary" current.xlsx)
current_kb=$1
report current "$1" "$2" "$binary"
if [ -n "$baseline" ]; then
    set -- $(measure "$baseline" baseline.xlsx)
    report baseline "$1" "$2" "$baseline"
    # The zip stamps its entries with the time, so the entries are compared, not the files.
    if ! command -v unzip >/dev/null; then
        echo "reports: not compared (unzip is missing)"
    elif [ "$(unzip -p "$work/current.xlsx" | cksum)" = "$(unzip -p "$work/baseline.xlsx" | cksum)" ]; then
        echo "reports: the same content"
    else
        echo "reports: DIFFERENT"
    fi
fi
[ "$current_kb" -lt 65536 ] && echo "target: ok" || { echo "target: ABOVE 64 MB"; exit 1; }
