#!/bin/bash
# Verifies the units and runs the package's postinst and prerm against a throw-away system, checking
# what they leave: users and groups, the services' folders and settings, the OPC registration, and
# dbfeeder, as its user, loading and deleting a hand-off file of trelmo's. Nothing reaches the real system: /etc,
# /var and /usr are overlays in a private mount namespace, with the writes in WORK.
# Usage (as root): check_maintainer_scripts.sh ROOT WORK   ROOT: the package unpacked, DEBIAN/ in it.
set -euo pipefail

root=${1:?usage: $0 ROOT WORK}
work=${2:?usage: $0 ROOT WORK}
if [ "${CHECK_MAINTAINER_INSIDE:-}" != 1 ]; then
    exec env CHECK_MAINTAINER_INSIDE=1 unshare --mount --propagation private "$0" "$@"
fi

for tree in etc var usr; do
    mkdir -p "$work/$tree/upper" "$work/$tree/work"
done
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$work/etc/upper,workdir=$work/etc/work" /etc
mount -t overlay overlay -o "lowerdir=/var,upperdir=$work/var/upper,workdir=$work/var/work" /var
mount -t overlay overlay -o "lowerdir=$root/usr:/usr,upperdir=$work/usr/upper,workdir=$work/usr/work" /usr

failures=0
fail() {
    echo "check_maintainer_scripts: $*" >&2
    failures=$((failures + 1))
}
# owner:group mode of a path, as stat prints them.
owned() { stat -c '%U:%G %a' "$1" 2>/dev/null; }
# A command as USER, with the groups of USER's entry, in place of this process.
as() { exec setpriv --reuid="$1" --regid="$1" --init-groups -- "${@:2}"; }

if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify /usr/lib/systemd/system/trelmo.service /usr/lib/systemd/system/dbfeeder.service ||
        fail "the units do not verify"
fi

"$root/DEBIAN/postinst" configure >"$work/postinst.out" 2>&1 || fail "postinst failed: $(cat "$work/postinst.out")"

id -nG dbfeeder | grep -qw trelmo || fail "dbfeeder is not in group trelmo"
[ "$(owned /var/lib/trelmo)" = "trelmo:trelmo 750" ] || fail "/var/lib/trelmo is $(owned /var/lib/trelmo)"
[ "$(owned /var/lib/trelmo/SQL)" = "trelmo:trelmo 2770" ] || fail "/var/lib/trelmo/SQL is $(owned /var/lib/trelmo/SQL)"
[ "$(owned /var/lib/dbfeeder)" = "dbfeeder:dbfeeder 750" ] || fail "/var/lib/dbfeeder is $(owned /var/lib/dbfeeder)"
for program in trelmo dbfeeder; do
    cmp -s "/usr/share/trelmo/service/$program/cnf.ini" "/var/lib/$program/cnf.ini" ||
        fail "no starter /var/lib/$program/cnf.ini"
done
grep -q '^@="/usr/bin/trelmo --headless --dir /var/lib/trelmo"' /var/lib/trelmo/registry 2>/dev/null ||
    fail "the OPC server is not registered for /var/lib/trelmo"

# A second configure (an upgrade) keeps what the administrator changed.
printf '[UseWebServer]\r\nUseWebServer=0\r\n' >/var/lib/trelmo/cnf.ini
"$root/DEBIAN/postinst" configure >"$work/postinst.out" 2>&1 || fail "a second postinst failed: $(cat "$work/postinst.out")"
grep -q UseWebServer=0 /var/lib/trelmo/cnf.ini || fail "a second configure replaced trelmo's cnf.ini"

# trelmo's hand-off file, loaded and deleted by dbfeeder running as its own user.
(as trelmo sh -c 'umask 022; printf "TI1min_M1\r\n1\r\n05.03.2025 14:07:00\r\nPsum\r\n230.45\r\n0\r\n" >/var/lib/trelmo/SQL/TI.TI2')
(cd / && as dbfeeder env -u XDG_RUNTIME_DIR /usr/bin/dbfeeder --headless --dir /var/lib/dbfeeder >"$work/dbfeeder.out" 2>&1) &
feeder=$!
for _ in $(seq 1 150); do
    [ -e /var/lib/trelmo/SQL/TI.TI2 ] || break
    sleep 0.1
done
[ -e /var/lib/trelmo/SQL/TI.TI2 ] && fail "dbfeeder did not load trelmo's hand-off file: $(cat "$work/dbfeeder.out")"
kill -TERM "$feeder" 2>/dev/null || true
wait "$feeder" || true
[ "$(sqlite3 /var/lib/dbfeeder/dbfeeder.sqlite 'SELECT Psum FROM TI1min_M1' 2>&1)" = 230.45 ] ||
    fail "the hand-off file did not reach dbfeeder's database: $(cat "$work/dbfeeder.out")"

"$root/DEBIAN/prerm" remove
grep -q 'LocalServer32' /var/lib/trelmo/registry 2>/dev/null && fail "prerm left the OPC registration"

[ "$failures" -eq 0 ] || exit 1
echo "check_maintainer_scripts: postinst and prerm did what they should"
