#!/bin/sh
# A throw-away PostgreSQL cluster for the tests.
#   pg_cluster.sh start DIR   initialise and start a cluster in DIR on a free port;
#                             DIR/env then holds the TRELMO_PG_* variables to source;
#                             the cluster itself lives in the temporary folder, where
#                             the postgres user can reach it whatever DIR's parents allow
#   pg_cluster.sh stop DIR    stop it and remove both folders
set -eu

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then
    echo "$0: PostgreSQL server binaries not found (apt-get install postgresql)" >&2
    exit 1
fi

# The server refuses to run as root; run it as the packaged postgres user then.
as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}


case "$action" in
start)
    "$0" stop "$dir"
    mkdir -p "$dir"
    cluster=$(mktemp -d "${TMPDIR:-/tmp}/trelmo-pg.XXXXXX")
    echo "$cluster" > "$dir/cluster"
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    printf '%s\n' "$password" > "$cluster/pwfile"
    if [ "$(id -u)" = 0 ]; then chown -R postgres "$cluster"; fi
    as_owner "$bindir/initdb" -D "$cluster/data" -U trelmo_test --pwfile="$cluster/pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$cluster/pwfile"
    # A random free port; another server may hold the one we draw, so try a few.
    started=
    for attempt in 1 2 3 4 5 6 7 8; do
        port=$(shuf -i 20000-59999 -n 1)
        if as_owner "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
            -o "-p $port -k $cluster -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1; then
            started=yes
            break
        fi
    done
    if [ -z "$started" ]; then
        cat "$cluster/server.log" >&2
        exit 1
    fi
    PGPASSWORD=$password "$bindir/psql" -h 127.0.0.1 -p "$port" -U trelmo_test -d postgres -q \
        -c "CREATE DATABASE trelmo_test" >/dev/null
    cat > "$dir/env" <<ENV
export TRELMO_PG_HOST=127.0.0.1
export TRELMO_PG_PORT=$port
export TRELMO_PG_USER=trelmo_test
export TRELMO_PG_PASSWORD=$password
export TRELMO_PG_DATABASE=trelmo_test
ENV
    chmod 0600 "$dir/env"
    echo "PostgreSQL test cluster on 127.0.0.1:$port ($cluster)"
    ;;
stop)
    if [ -f "$dir/cluster" ]; then
        cluster=$(cat "$dir/cluster")
        if [ -d "$cluster/data" ]; then
            as_owner "$bindir/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null 2>&1 || true
        fi
        rm -rf "$cluster"
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
