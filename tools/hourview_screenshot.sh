#!/usr/bin/env bash
# A picture of the hourview window with a month loaded, for the README and for reviews.
#
#   tools/hourview_screenshot.sh [BUILD_DIR] [OUT.png]      (defaults: build, hourview.png)
#
# No X server or Xvfb is needed: Qt's offscreen platform renders the window, and hourview, given a
# profile with --open, saves its own window with --screenshot PNG and quits. The month is a made-up
# 31-day profile file (March 2024, a daily load curve) in a throw-away program folder.
set -euo pipefail

build=${1:-build}
out=${2:-hourview.png}
binary="$build/bin/hourview"
[ -x "$binary" ] || { echo "no $binary: build first (make build)" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
month="$dir/profils/2024/03"
mkdir -p "$month"

# Profile and settings files are Windows-1251 with CR LF, as the polling server writes them.
{
    printf 'Дата;Время;"энергия (кВт·ч)";"P(кВт)";"-";"-";\r\n'
    awk 'BEGIN {
        for (day = 1; day <= 31; day++)
            for (half = 0; half < 48; half++) {
                hour = int(half / 2)
                power = 40 + 25 * sin((hour - 6) * 3.14159 / 12) + (day % 7 < 2 ? -10 : 0)
                if (power < 5) power = 5
                printf "%02d.03.24 %02d:%02d;%.4g;%.4g;-;-;\r\n", day, hour, (half % 2) * 30, power / 2, power
            }
    }'
} | iconv -f UTF-8 -t CP1251 > "$month/Meter1_pr1.txt"
printf '[E_Shapka_Table]\r\nE_Shapka_Table=Дата;Время;Энергия, кВт·ч;Мощность, кВт;;\r\n' |
    iconv -f UTF-8 -t CP1251 > "$dir/conf_csv.ini"

QT_QPA_PLATFORM=offscreen "$binary" --dir "$dir" --open "$month/Meter1_pr1.txt" --screenshot "$out"
echo "saved $out"
