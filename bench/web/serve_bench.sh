#!/bin/sh
# Requests per second of the generated pages "/" and "/titek.php?p_ti=all" (100 meters x 100
# parameters) against the same bytes sent as static files by the same server, over loopback with
# wrk. Target: every generated page at least half as fast as its static copy. The static copies are
# sent from the text kept in memory, so this is the cost of making a page against none;
# nginx_bench.sh compares the big page with nginx.
#
#   bench/web/serve_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
set -eu

build=${1:-build}
seconds=${2:-5}
connections=${3:-8}
server=$build/bench/web_serve_bench_server
command -v wrk >/dev/null || { echo "serve_bench: wrk is missing (apt-get install -y wrk)" >&2; exit 2; }
[ -x "$server" ] || { echo "serve_bench: $server is missing; build the target web_serve_bench_server" >&2; exit 2; }

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkfifo "$work/out"
"$server" "$port" "$work" > "$work/out" &
pid=$!
read -r ready _ < "$work/out" || true
[ "$ready" = ready ] || { echo "serve_bench: the server did not start" >&2; exit 1; }

rate() {
    wrk -t 2 -c "$connections" -d "${seconds}s" "http://127.0.0.1:$port$1" |
        awk '/Requests\/sec/ { print $2 } /Non-2xx|Socket errors/ { print "errors: " $0 > "/dev/stderr" }'
}

failed=0
compare() {
    generated=$(rate "$1")
    static=$(rate "$2")
    ratio=$(awk -v g="$generated" -v s="$static" 'BEGIN { printf "%.2f", g / s }')
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.5 ? "ok" : "BELOW TARGET") }')
    [ "$verdict" = ok ] || failed=1
    printf '%-28s %10s req/s   static %-12s %10s req/s   ratio %s  %s\n' "$1" "$generated" "$2" "$static" "$ratio" "$verdict"
}

echo "wrk: $connections connections, 2 threads, ${seconds} s each"
compare / /root.html
compare "/titek.php?p_ti=all" /all.html
exit $failed
