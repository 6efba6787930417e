#!/bin/bash
# Checks the .deb: what it holds (dpkg-deb -c, -I) and what unpacks from it into a temporary folder
# (dpkg -x), never installing it; as root also what its postinst and prerm do to a throw-away copy of
# the system (check_maintainer_scripts.sh). Prints the package's sizes.
# Usage: packaging/check_package.sh BUILD [DEB]   packs BUILD with cpack unless DEB is given.
set -euo pipefail

build=${1:?usage: $0 BUILD [DEB]}
deb=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$deb" ]; then
    # Into a folder of its own, so a `make package` beside it is left alone.
    (cd "$build" && cpack -B "$work/out" >/dev/null 2>&1) || { echo "check_package: cpack failed" >&2; exit 1; }
    deb=$(ls "$work"/out/trelmo_*_amd64.deb)
fi
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$root/DEBIAN"
listing=$(dpkg-deb -c "$deb")
info=$(dpkg-deb -I "$deb")

failures=0
fail() {
    echo "check_package: $*" >&2
    failures=$((failures + 1))
}
# value FILE KEY: what KEY= says in an ini or unit file.
value() { sed -n "s/^$2=//p" "$1" | tr -d '\r' | head -n 1; }

for program in trelmo dbfeeder hourview opcclient; do
    [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program"
done
for file in usr/lib/systemd/system/trelmo.service usr/lib/systemd/system/dbfeeder.service usr/lib/sysusers.d/trelmo.conf \
    "usr/share/trelmo/help/OPC-сервер Trelmo.html" usr/share/trelmo/web/help.html \
    usr/share/trelmo/service/trelmo/cnf.ini usr/share/trelmo/service/dbfeeder/cnf.ini \
    usr/share/doc/trelmo/README.md etc/logrotate.d/trelmo; do
    [ -f "$root/$file" ] || fail "no /$file"
done
[ -x "$root/usr/lib/trelmo/service-registration" ] || fail "no /usr/lib/trelmo/service-registration"
grep -q ' \./usr/bin/trelmo$' <<<"$listing" || fail "dpkg-deb -c does not list /usr/bin/trelmo"

# The stripped programs still start.
for program in trelmo dbfeeder hourview; do
    [ "$("$root/usr/bin/$program" --version 2>&1)" = "$program $(sed -n 's/^ *Version: //p' <<<"$info")" ] ||
        fail "the unpacked $program does not tell its version"
done

# Every ELF file without symbols or debug sections: those are in the -dbgsym package.
while IFS= read -r -d '' file; do
    if head -c 4 "$file" | grep -q $'^\x7fELF'; then
        if readelf -S -W "$file" | grep '\.debug_info\|\.symtab' >/dev/null; then
            fail "${file#"$root"} is not stripped"
        fi
    fi
done < <(find "$root/usr" -type f -print0)

for program in trelmo dbfeeder hourview; do
    desktop="$root/usr/share/applications/$program.desktop"
    [ -f "$desktop" ] || { fail "no $program.desktop"; continue; }
    [ "$(value "$desktop" Type)" = Application ] || fail "$program.desktop is not an application"
    [ -x "$root/usr/bin/$(value "$desktop" Exec | cut -d' ' -f1)" ] || fail "$program.desktop starts nothing installed"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$(value "$desktop" Icon).svg" ] ||
        fail "$program.desktop names a missing icon"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "$program.desktop does not validate"
    fi
done

# The services work together: dbfeeder reads trelmo's hand-off folder, trelmo listens above 1024.
units="$root/usr/lib/systemd/system"
trelmo_dir=$(value "$units/trelmo.service" ExecStart | sed -n 's/.*--dir \([^ ]*\).*/\1/p')
[ "$(value "$root/usr/share/trelmo/service/dbfeeder/cnf.ini" DirInput)" = "$trelmo_dir/SQL/" ] ||
    fail "dbfeeder's cnf.ini does not read $trelmo_dir/SQL/"
port=$(value "$root/usr/share/trelmo/service/trelmo/cnf.ini" Port_WebServ)
[ "${port:-0}" -gt 1024 ] || fail "trelmo's cnf.ini listens on port ${port:-80}, which needs root"
grep -q "^ReadWritePaths=.*$trelmo_dir/SQL" "$units/dbfeeder.service" || fail "dbfeeder.service may not delete in $trelmo_dir/SQL"
grep -q "^m dbfeeder trelmo$" "$root/usr/lib/sysusers.d/trelmo.conf" || fail "dbfeeder is not in group trelmo"

grep -qx /etc/logrotate.d/trelmo "$root/DEBIAN/conffiles" || fail "/etc/logrotate.d/trelmo is no conffile"
for script in postinst prerm; do
    [ -x "$root/DEBIAN/$script" ] || { fail "no $script"; continue; }
    sh -n "$root/DEBIAN/$script" || fail "$script does not parse"
done
sh -n "$root/usr/lib/trelmo/service-registration" || fail "service-registration does not parse"
grep -q "service-registration -RegServer" "$root/DEBIAN/postinst" || fail "postinst does not register the OPC server"

# The maintainer scripts against a throw-away system: needs root and private mounts.
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
    mkdir "$work/system"
    "$(dirname "$0")/check_maintainer_scripts.sh" "$root" "$work/system" || fail "the maintainer scripts failed their check"
else
    echo "check_package: postinst and prerm not tried (needs root and unshare --mount)"
fi

installed_kb=$(sed -n 's/^ *Installed-Size: //p' <<<"$info")
echo "check_package: $(basename "$deb"): $(($(stat -c %s "$deb") / 1024)) KiB, installed ${installed_kb} KiB"
for dbgsym in "$(dirname "$deb")"/trelmo-dbgsym_*.ddeb; do
    [ -f "$dbgsym" ] && echo "check_package: $(basename "$dbgsym"): $(($(stat -c %s "$dbgsym") / 1024)) KiB"
done
[ "$failures" -eq 0 ] || exit 1
echo "check_package: all checks passed"
