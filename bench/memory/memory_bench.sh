#!/bin/bash
# Resident size (RSS) of `trelmo --headless` with 100 and 1000 generated meters of 50 parameters
# each, polling started, and the cost of each meter added: (RSS at 1000 - RSS at 100) / 900. The
# meters sit on ten serial ports that do not exist, so ten polling threads wait in their back-off
# and nothing is polled. Given a second binary (an older build), measures it in the same run.
# Target: at most 25 KiB per meter at 1000 meters.
#
#   bench/memory/memory_bench.sh [BUILD_DIR] [BASELINE_TRELMO]
set -euo pipefail

build=${1:-build}
baseline=${2:-}
binary=$build/bin/trelmo
params=50
ports=10
[ -x "$binary" ] || { echo "memory_bench: $binary is missing; build the target trelmo" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# "SEB_2.cfg" of $1 meters: meter i on port i mod $ports, parameters 1..$params.
meter_list() {
    awk -v n="$1" -v params=$params -v ports=$ports 'BEGIN {
        ORS = "\r\n"
        print n
        for (i = 0; i < n; ++i) {
            printf "M%d\r\n/dev/ttyMEMBENCH%d\r\n9600\r\n%03d\r\n00000\r\n%d\r\n", i, i % ports, i % 1000, params
            # Ku, Ki, Delitel_E, Delitel_I, PeriodZasch, parity, Delitel_Psum, DTR, Timeout,
            # Delitel_Pabc_Q, RTS, AutoOpenChan, AutoCRC, Persent, TypeCRC, ReadZachPar
            split("1 1 100 10000 0 N 100 0 0 1000 0 1 1 0 2 0", fields, " ")
            for (f = 1; f <= 16; ++f)
                print fields[f]
            for (p = 1; p <= params; ++p)
                print p
        }
        # download_Profil_N_2, NomerTelefona, Zapret_Avto_Opros, Strokainicializacii, Rus_Name
        split("0||0||", sections, "|")
        for (s = 1; s <= 5; ++s)
            for (i = 0; i < n; ++i)
                print sections[s]
        for (i = 0; i < n; ++i)
            print 0 ORS 32100
        for (i = 0; i < n; ++i)
            print 0
    }'
}

# Every polling thread has said that its port does not open: the run is up.
run_started() {
    [ "$(grep -c 'не открывается' "$1" || true)" -ge "$ports" ]
}

# Prints the RSS in kB of trelmo ($1) over $2 meters once polling runs and the size holds still.
measure() {
    local binary=$1 meters=$2 dir
    dir=$(mktemp -d "$work/run.XXXXXX")
    mkdir -p "$dir/runtime"
    meter_list "$meters" >"$dir/SEB_2.cfg"
    XDG_RUNTIME_DIR="$dir/runtime" TRELMO_REGISTRY="$dir/registry" \
        "$binary" --headless --dir "$dir" >"$dir/out" 2>&1 &
    local pid=$! rss=0 previous=-1 tries=0
    until run_started "$dir/out"; do
        tries=$((tries + 1))
        [ $tries -lt 600 ] && kill -0 $pid 2>/dev/null ||
            { echo "memory_bench: $binary did not start polling: $(cat "$dir/out")" >&2; exit 1; }
        sleep 0.1
    done
    while [ "$rss" != "$previous" ]; do
        previous=$rss
        sleep 0.5
        rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    done
    kill -TERM $pid
    wait $pid || true
    echo "$rss"
}

report() {
    local name=$1 binary=$2 small large
    small=$(measure "$binary" 100)
    large=$(measure "$binary" 1000)
    awk -v name="$name" -v s="$small" -v l="$large" -v bin="$binary" 'BEGIN {
        printf "%-9s RSS 100 meters %7.1f MiB   1000 meters %7.1f MiB   per meter added %6.1f KiB   (%s)\n",
               name, s / 1024, l / 1024, (l - s) / 900, bin
    }'
    echo $(((large - small) / 900))
}

echo "meters of $params parameters on $ports serial ports that do not exist"
current=$(report current "$binary")
echo "$current" | head -n 1
if [ -n "$baseline" ]; then
    older=$(report baseline "$baseline")
    echo "$older" | head -n 1
fi
per_meter=$(echo "$current" | tail -n 1)
[ "$per_meter" -le 25 ] && echo "target: ok" || { echo "target: ABOVE 25 KiB per meter"; exit 1; }
