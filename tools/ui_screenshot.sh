#!/usr/bin/env bash
# Pictures of trelmo's operator window and its meter and modem dialogs, for the documentation and
# for reviews.
#
#   tools/ui_screenshot.sh [BUILD_DIR] [OUT_DIR]      (defaults: build, docs/screenshots)
#
# No X server or Xvfb is needed: Qt's offscreen platform renders the windows. metersim serves four
# meters on a TCP port, the last one silent; trelmo polls them for a few seconds with --screenshot and
# saves main_window.png, silent_meter.png (the silent meter shown), meter_dialog.png and
# modem_dialog.png into OUT_DIR, then ends. Everything runs in a throw-away program folder.
set -euo pipefail

build=${1:-build}
out=$(realpath -m "${2:-docs/screenshots}")
trelmo="$build/bin/trelmo"
metersim="$build/bin/metersim"
for binary in "$trelmo" "$metersim"; do
    [ -x "$binary" ] || { echo "no $binary: build first (make build)" >&2; exit 1; }
done

dir=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$dir"

mkfifo "$dir/sim.out"
"$metersim" --tcp line=127.0.0.1:0 --meter line:001:00000 --meter line:002:00000 --meter line:003:00000 \
    --meter line:004:00000 --fault line:004=silent --freeze >"$dir/sim.out" &
sim_pid=$!
read -r ready <"$dir/sim.out"
port=${ready##*:}
port=${port%% *}

# The meter list as trelmo writes it: Windows-1251, CR LF, one value per line.
meter_block() {  # name address params...
    local name=$1 address=$2
    shift 2
    printf '%s\n' "$name" 127.0.0.1 9600 "$address" 00000 "$#" 1 1 100 10000 0 N 100 0 0 1000 0 1 1 0 2 0 "$@"
}
{
    echo 4
    meter_block Feeder1 001 1 2 3 4 15 17 82
    meter_block Feeder2 002 1 2 15 17
    meter_block Boiler 003 1 15
    meter_block Pump 004 1 2 15 82
    printf '%s\n' 0 0 0 0 "" "" "" "" 0 0 0 0 "" "" "" "" "Ввод 1" "Ввод 2" "Котельная" "Насосная"
    printf '%s\n' 1 "$port" 1 "$port" 1 "$port" 1 "$port" 0 0 0 0
} | sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 >"$dir/SEB_2.cfg"
{
    printf '%s\n' 1 "Модем котельной" '\\.\COM3' 0 1 "+79001234567" 1 2 30 6 0 600 4 0 "71,0,1" 400 0
} | sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 >"$dir/SEB_2.gsm"
printf '[P_S_Q_kVt]\r\nP_S_Q_kVt=1\r\n' >"$dir/cnf.ini"

QT_QPA_PLATFORM=offscreen "$trelmo" --dir "$dir" --screenshot "$out"
echo "saved $out/main_window.png, $out/silent_meter.png, $out/meter_dialog.png, $out/modem_dialog.png"
