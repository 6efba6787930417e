#!/usr/bin/env bash
# make demo: metersim serves six simulated meters, three on the bus behind a TCP converter, two on a
# pseudo-terminal and one at a remote site reached by a GSM modem calling a Mercury-228 gateway, and
# `trelmo --headless` polls them in ./demo with exchange logs, the web interface and hand-off files
# on, and `dbfeeder --headless` loads the hand-off files into an SQLite database in ./demo/dbfeeder,
# until Ctrl-C stops all three. With TRELMO_DEMO_WINDOW=1 (make demo-window) trelmo shows its
# operator window instead of running headless.
#
# Usage: [TRELMO_DEMO_WINDOW=1] tools/demo/demo.sh [BUILD_DIR]   (default: build; the programs are in BUILD_DIR/bin)

set -euo pipefail

bin="$(cd "${1:-build}/bin" && pwd)"
demo="$(pwd)/demo"
web_port=8080
line_link="$demo/ttyMETERS"
gsm_link="$demo/ttyGSM"
gsm_number=89001234567
trelmo_mode=(--headless)
[ "${TRELMO_DEMO_WINDOW:-0}" = 1 ] && trelmo_mode=()
# Line speeds: the converter's line runs at 115200 Bd, so that a profile download (2977 exchanges)
# takes well under a minute. The pseudo-terminal's meters run at 19200 Bd: at higher rates the
# serial read time-outs between characters get shorter than a busy machine's scheduling delays.
converter_baud=115200
baud=19200

metersim_pid=""
trelmo_pid=""
dbfeeder_pid=""

say() { printf '%s\n' "$*"; }
fail() {
    printf 'demo: %s\n' "$*" >&2
    stop 1
}

# Ends the programs with SIGTERM and waits for them: nothing of the demo stays running.
stop() {
    local status=${1:-0}
    trap - INT TERM
    for pid in $dbfeeder_pid $trelmo_pid $metersim_pid; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in $dbfeeder_pid $trelmo_pid $metersim_pid; do
        wait "$pid" 2>/dev/null || true
    done
    exit "$status"
}
trap 'say ""; say "Stopping dbfeeder, trelmo and metersim..."; stop 0' INT TERM

# Waits up to ten seconds for a line matching $2 in file $1 and prints it.
wait_for_line() {
    local file=$1 pattern=$2
    for _ in $(seq 100); do
        if grep -m1 -E "$pattern" "$file" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

hhmm_in() { date -d "+$1 minutes" +%H:%M; }

# Meter lists are in Windows-1251 with CR LF line ends.
cp1251() { iconv -f UTF-8 -t CP1251 | sed 's/$/\r/'; }

# One meter's block of SEB_2.cfg: name, port, address, password, then the selected parameters.
meter_block() {
    local name=$1 port=$2 adress=$3 password=$4
    shift 4
    printf '%s\n' "$name" "$port" "$baud" "$adress" "$password" "$#" \
        1 1 100 10000 0 N 100 0 0 1000 0 1 1 0 2 0 "$@"
}

for program in metersim trelmo dbfeeder; do
    [ -x "$bin/$program" ] || fail "build first: $bin has no $program"
done
command -v iconv >/dev/null || fail "iconv is missing"
rm -rf "$demo"
mkdir -p "$demo"
# The web folder (style sheets, scripts) lies beside the program.
[ -d "$bin/web" ] && cp -r "$bin/web" "$demo/web"

"$bin/metersim" --tcp "bus=127.0.0.1:0,baud=$converter_baud" --pty "line=$line_link,baud=$baud" \
    --meter bus:001:11111 --meter bus:002:22222 --meter bus:003:33333 \
    --meter line:004:44444 --meter line:005:55555 \
    --gsm "gsm=$gsm_link,baud=9600" --site zavod --meter zavod:006:66666 \
    --number "gsm:$gsm_number=zavod,gateway" \
    --control 127.0.0.1:0 >"$demo/metersim.out" 2>&1 &
metersim_pid=$!
ready=$(wait_for_line "$demo/metersim.out" '^ready ') || fail "metersim did not start: $(cat "$demo/metersim.out")"
bus_port=$(sed -E 's/.* bus=tcp:127\.0\.0\.1:([0-9]+).*/\1/' <<<"$ready")
control=$(sed -E 's/.* control=tcp:([0-9.:]+).*/\1/' <<<"$ready")

# Powers, currents and voltages, frequency, energy of four tariffs, the meter's clock, output mode.
full=(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 17 18 21 23 82 88)
{
    echo 6
    meter_block Cex1 127.0.0.1 001 11111 "${full[@]}"
    meter_block Cex2 127.0.0.1 002 22222 1 5 9 10 11 12 13 14 15 17 18 82
    meter_block Kotelnaya 127.0.0.1 003 33333 1 2 3 4 15 17 82 88
    meter_block Nasosnaya "$line_link" 004 44444 "${full[@]}"
    meter_block Sklad "$line_link" 005 55555 1 9 12 15 17 18 21 23 82
    meter_block Podstanciya "$gsm_link" 006 66666 1 2 3 4 15 17 82
    printf '0\n%.0s' 1 2 3 4 5 6                # download_Profil_N_2
    printf '\n%.0s' 1 2 3 4 5 6                 # NomerTelefona
    printf '0\n0\n0\n0\n1\n0\n'                 # Zapret_Avto_Opros: Sklad is polled on request
    printf '\n%.0s' 1 2 3 4 5 6                 # Strokainicializacii
    printf '%s\n' "Цех 1" "Цех 2" "Котельная" "Насосная" "Склад" "Подстанция"
    printf '1\n%s\n' "$bus_port" "$bus_port" "$bus_port"
    printf '0\n32100\n0\n32100\n0\n32100\n'
    printf '0\n%.0s' 1 2 3 4 5 6                # Virtual_com
} | cp1251 >"$demo/SEB_2.cfg"

# The GSM modem on demo/ttyGSM calls the gateway at the substation, hangs up after every pass and
# calls again a minute later: name, port, Mercury-228 gateway on its port 1, number, hang up, no
# repeats, 0 s between them, 9600 Bd, exchange type, 600 ms packet time-out, 4 character pause,
# 1 minute between collections, init string, 1000 ms for AT answers; it calls one number.
printf '%s\n' 1 "GSM-модем" "$gsm_link" 0 1 "$gsm_number" 1 0 0 6 0 600 4 1 "71,0,1" 1000 0 \
    | cp1251 >"$demo/SEB_2.gsm"

first=$(hhmm_in 1)
second=$(hhmm_in 2)
printf '%s\n' 1 Vecher 2 "$first" "$second" 1 Sklad | cp1251 >"$demo/SEB_2.gr"

printf '%s\n' "[Save_Obmen_v_File]" "Save_Obmen_v_File=1" "[P_S_Q_kVt]" "P_S_Q_kVt=1" \
    "[Interval_oprosa_ch]" "Interval_oprosa_ch=2" \
    "[UseWebServer]" "UseWebServer=1" "[Port_WebServ]" "Port_WebServ=$web_port" \
    "[Arch_To_bd_SQL]" "Arch_To_bd_SQL=1" "[Interval_arch]" "Interval_arch=1" | cp1251 >"$demo/cnf.ini"

# The OPC server's registration goes to a registry file of the demo, so opcclient finds it.
export TRELMO_REGISTRY="$demo/registry"
"$bin/trelmo" --headless --dir "$demo" -RegServer >"$demo/trelmo.out" 2>&1 \
    || fail "trelmo could not register: $(cat "$demo/trelmo.out")"
"$bin/trelmo" "${trelmo_mode[@]}" --dir "$demo" >"$demo/trelmo.out" 2>&1 &
trelmo_pid=$!
if [ ${#trelmo_mode[@]} -gt 0 ]; then
    wait_for_line "$demo/trelmo.out" 'running in' >/dev/null || fail "trelmo did not start: $(cat "$demo/trelmo.out")"
else
    # The window says nothing on its standard output: it has started if it is still there.
    sleep 2
    kill -0 "$trelmo_pid" 2>/dev/null || fail "trelmo did not start: $(cat "$demo/trelmo.out")"
fi

# dbfeeder in a folder of its own reads trelmo's hand-off folder; with no DB_Put.cfg it writes the
# embedded SQLite default (demo/dbfeeder/dbfeeder.sqlite).
feeder="$demo/dbfeeder"
mkdir -p "$feeder" "$demo/SQL"
printf '%s\n' "[Location]" "DirInput=$demo/SQL/" "[Type_database]" "Type_database=2" \
    | cp1251 >"$feeder/cnf.ini"
"$bin/dbfeeder" --headless --dir "$feeder" >"$feeder/dbfeeder.out" 2>&1 &
dbfeeder_pid=$!

web="http://127.0.0.1:$web_port/"
if command -v curl >/dev/null && curl -s -o /dev/null --max-time 2 "$web"; then
    web_state="answering"
else
    web_state="not answering: see demo/error_set4.log"
fi

say "
trelmo (pid $trelmo_pid) polls six simulated meters in demo/, dbfeeder (pid $dbfeeder_pid) loads
what it hands off into SQLite; Ctrl-C stops them and metersim.

  Web interface     $web ($web_state)
  Exchange logs     demo/Thread1.txt  TCP converter 127.0.0.1:$bus_port: Cex1, Cex2, Kotelnaya
                    demo/Thread2.txt  pseudo-terminal demo/ttyMETERS: Nasosnaya, Sklad
                    demo/Thread3.txt  GSM modem demo/ttyGSM, gateway at $gsm_number: Podstanciya
  Modem dialogue    demo/ThreadGSM3.txt (AT commands, dial, hang-up); gateway packet faults go to
                    demo/Err_crc1.txt, made at the first fault (none while the link is clean)
  On request        Sklad is polled only when asked: group \"Vecher\" asks at $first and $second
  Last values       demo/SEB_2.val  (Sklad's values; written every even minute and at exit)
  Hand-off files    demo/SQL/  (TI.TI2, every minute), loaded and deleted by dbfeeder
  Database          demo/dbfeeder/dbfeeder.sqlite; log in demo/dbfeeder/error_log.log; look with
                    sqlite3 demo/dbfeeder/dbfeeder.sqlite '.tables' 'SELECT * FROM TI1min_Cex1 LIMIT 5'
  OPC clients       export TRELMO_REGISTRY=demo/registry, then e.g.
                    ${bin#"$(pwd)/"}/opcclient browse Trelmo.OPCServer Cex1
                    ${bin#"$(pwd)/"}/opcclient watch Trelmo.OPCServer Cex1.Psum Sklad.Psum --rate 500
                    ${bin#"$(pwd)/"}/opcclient write Trelmo.OPCServer Sklad.Opros_DEV true
  OPC UA            opc.tcp://127.0.0.1:4840 for any OPC UA client (anonymous sessions browse,
                    read and subscribe; certificates and users in demo/pki, see the README)
  Power profiles    kill -USR1 $trelmo_pid
                    then demo/profils/$(date +%Y/%m)/<meter>_pr1.txt, about 40 s a meter on the
                    converter (its pauses) and a minute a meter on the pseudo-terminal
  Simulator         control commands, one a line, on TCP $control
                    (e.g. 'fault bus:002 silent', later 'fault * none'; see metersim --help)
"

# Runs until Ctrl-C; a program that ends on its own ends the demo.
while kill -0 "$trelmo_pid" 2>/dev/null && kill -0 "$metersim_pid" 2>/dev/null \
    && kill -0 "$dbfeeder_pid" 2>/dev/null; do
    sleep 1 &
    wait $! || true
done
fail "a program ended on its own; see demo/trelmo.out, demo/metersim.out and demo/dbfeeder/dbfeeder.out"
