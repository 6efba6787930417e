#!/bin/sh
# Requests per second of the 10,000-row page "/titek.php?p_ti=all" (100 meters x 100 parameters) and
# of its bytes as a static file, from trelmo's server, against nginx sending the same bytes, over
# loopback with wrk and the same connections. nginx runs on a free port with its own configuration
# in a temporary folder, with as many workers as the server has threads. Target: both at least
# 0.7 of nginx.
#
# The page is built once and then sent as kept while the tables do not change; two more servers
# show it when they do: taken for writing every 500 ms (the main timer's step while polling rests;
# a polling pass writes once per value stored) and before every page (built for each request).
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
pids=
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start NAME [WRITE_MS]: a server in $work/NAME, its port in $work/NAME.port.
start() {
    name=$1
    shift
    port=$(free_port)
    mkfifo "$work/$name.out"
    mkdir "$work/$name"
    "$server" "$port" "$work/$name" "$@" > "$work/$name.out" &
    pids="$pids $!"
    read -r ready _ < "$work/$name.out" || true
    [ "$ready" = ready ] || { echo "nginx_bench: the server did not start" >&2; exit 1; }
    echo "$port" > "$work/$name.port"
}
start kept
start written 500
start fresh 0
port=$(cat "$work/kept.port")
written_port=$(cat "$work/written.port")
fresh_port=$(cat "$work/fresh.port")
mkdir "$work/web"
cp "$work/kept/web/all.html" "$work/web/all.html"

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
python3 - "$port" "$nginx_port" "$written_port" "$fresh_port" <<'CHECK' || { echo "nginx_bench: the servers send different bytes" >&2; exit 1; }
import sys, urllib.request
ours = urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/titek.php?p_ti=all").read()
static = urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/all.html").read()
theirs = urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[2]}/all.html").read()
others = [urllib.request.urlopen(f"http://127.0.0.1:{p}/titek.php?p_ti=all").read() for p in sys.argv[3:]]
print(f"page: {len(theirs)} bytes")
sys.exit(0 if ours == theirs == static and all(o == ours for o in others) else 1)
CHECK

# Interleaved rounds and the median of each, so a busy moment of the machine hits all three alike.
rounds=${ROUNDS:-3}
echo "wrk: $connections connections, 2 threads, ${seconds} s each, median of $rounds interleaved rounds;" \
    "nginx and trelmo with $workers workers"
: > "$work/rates"
for round in $(seq "$rounds"); do
    echo "nginx $(rate "http://127.0.0.1:$nginx_port/all.html")" >> "$work/rates"
    echo "page $(rate "http://127.0.0.1:$port/titek.php?p_ti=all")" >> "$work/rates"
    echo "written $(rate "http://127.0.0.1:$written_port/titek.php?p_ti=all")" >> "$work/rates"
    echo "fresh $(rate "http://127.0.0.1:$fresh_port/titek.php?p_ti=all")" >> "$work/rates"
    echo "static $(rate "http://127.0.0.1:$port/all.html")" >> "$work/rates"
done
median() {
    awk -v what="$1" '$1 == what { print $2 }' "$work/rates" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
peer=$(median nginx)
failed=0
# compare CAPTION NAME [info]: the last ones are shown but have no target.
compare() {
    ours=$(median "$2")
    ratio=$(awk -v o="$ours" -v p="$peer" 'BEGIN { printf "%.2f", o / p }')
    if [ "${3:-}" = info ]; then
        verdict=
    else
        verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.7 ? "ok" : "BELOW TARGET") }')
        [ "$verdict" = ok ] || failed=1
    fi
    printf '%-34s %10s req/s   nginx %10s req/s   ratio %s  %s\n' "$1" "$ours" "$peer" "$ratio" "$verdict"
}
compare "/titek.php?p_ti=all" page
compare /all.html static
compare "the page, written every 500 ms" written info
compare "the page, built for every request" fresh info
exit $failed
