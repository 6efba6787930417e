#!/bin/sh
# Requests per second of the 10,000-row page "/titek.php?p_ti=all" (100 meters x 100 parameters) and
# of its bytes as a static file, from trelmo's server, against nginx sending the same bytes, over
# loopback with wrk and the same connections. nginx runs on a free port with its own configuration
# in a temporary folder, with as many workers as the server has threads. Target: both at least
# 0.7 of nginx.
#
#   bench/web/nginx_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]    (ROUNDS=3 in the environment)
set -eu

build=${1:-build}
seconds=${2:-3}
connections=${3:-8}
workers=4  # WebServerLimits::threads
server=$build/bench/web_serve_bench_server
nginx=$(command -v nginx || echo /usr/sbin/nginx)
command -v wrk >/dev/null || { echo "nginx_bench: wrk is missing (apt-get install -y wrk)" >&2; exit 2; }
[ -x "$nginx" ] || { echo "nginx_bench: nginx is missing (apt-get install -y nginx)" >&2; exit 2; }
[ -x "$server" ] || { echo "nginx_bench: $server is missing; build the target web_serve_bench_server" >&2; exit 2; }

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

port=$(free_port)
mkfifo "$work/out"
"$server" "$port" "$work" > "$work/out" &
pid=$!
read -r ready _ < "$work/out" || true
[ "$ready" = ready ] || { echo "nginx_bench: the server did not start" >&2; exit 1; }

nginx_port=$(free_port)
cat > "$work/nginx.conf" <<CONF
worker_processes $workers;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
daemon on;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 1000000;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    types { text/html html; }
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/web;
    }
}
CONF
chmod -R a+rX "$work"  # nginx's workers may run as another user
"$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/nginx-error.log" ||
    { echo "nginx_bench: nginx did not start" >&2; exit 1; }

rate() {
    wrk -t 2 -c "$connections" -d "${seconds}s" "$1" |
        awk '/Requests\/sec/ { print $2 } /Non-2xx|Socket errors/ { print "errors: " $0 > "/dev/stderr" }'
}

# The same bytes from both, or the comparison means nothing.
python3 - "$port" "$nginx_port" <<'CHECK' || { echo "nginx_bench: the servers send different bytes" >&2; exit 1; }
import sys, urllib.request
ours = urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/titek.php?p_ti=all").read()
static = urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/all.html").read()
theirs = urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[2]}/all.html").read()
print(f"page: {len(theirs)} bytes")
sys.exit(0 if ours == theirs == static else 1)
CHECK

# Interleaved rounds and the median of each, so a busy moment of the machine hits all three alike.
rounds=${ROUNDS:-3}
echo "wrk: $connections connections, 2 threads, ${seconds} s each, median of $rounds interleaved rounds;" \
    "nginx and trelmo with $workers workers"
: > "$work/rates"
for round in $(seq "$rounds"); do
    echo "nginx $(rate "http://127.0.0.1:$nginx_port/all.html")" >> "$work/rates"
    echo "page $(rate "http://127.0.0.1:$port/titek.php?p_ti=all")" >> "$work/rates"
    echo "static $(rate "http://127.0.0.1:$port/all.html")" >> "$work/rates"
done
median() {
    awk -v what="$1" '$1 == what { print $2 }' "$work/rates" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
peer=$(median nginx)
failed=0
compare() {
    ours=$(median "$2")
    ratio=$(awk -v o="$ours" -v p="$peer" 'BEGIN { printf "%.2f", o / p }')
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.7 ? "ok" : "BELOW TARGET") }')
    [ "$verdict" = ok ] || failed=1
    printf '%-22s %10s req/s   nginx %10s req/s   ratio %s  %s\n' "$1" "$ours" "$peer" "$ratio" "$verdict"
}
compare "/titek.php?p_ti=all" page
compare /all.html static
exit $failed
