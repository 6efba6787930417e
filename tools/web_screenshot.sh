#!/bin/sh
# A picture of a page of trelmo's web interface, for the README: headless Chromium, a fresh profile,
# nothing fetched but the page.
#
#   tools/web_screenshot.sh URL OUT.png [WIDTH,HEIGHT]
#   tools/web_screenshot.sh http://127.0.0.1:8080/ docs/web-data.png 1280,900
set -eu

[ $# -ge 2 ] || { echo "usage: $0 URL OUT.png [WIDTH,HEIGHT]" >&2; exit 2; }
url=$1
out=$2
size=${3:-1280,900}
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "$0: chromium is not installed (apt-get install -y chromium)" >&2; exit 2; }

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT INT TERM
case $out in /*) target=$out ;; *) target=$(pwd)/$out ;; esac

"$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$profile" --window-size="$size" \
    --screenshot="$target" "$url" 2>/dev/null
[ -s "$target" ] || { echo "$0: no picture was taken of $url" >&2; exit 1; }
echo "$target"
