#!/usr/bin/env bash
# What `cmake --install` lays out under a prefix: exactly the files of installed-files.txt (the
# icon at every size that the application icon has and at the larger sizes drawn beside it,
# each image as large as its folder says), launchers that start the programs, a desktop entry
# that desktop-file-validate accepts, that names the installed launcher and icon and that the
# desktop's database offers for any file, and manual pages that man renders without a warning.
#
# usage: installed-files.sh <cmake> <build directory> <application icon> <version>
set -euo pipefail

cmake=$1
build=$2
icon=$3
version=$4
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=check-common.sh
. "$here/check-common.sh"
require_tools desktop-file-validate update-desktop-database man lexgrog icotool file

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "the install: $(cat "$work/install.log")"
cd "$work/prefix"

# The layout, links with their targets.
find . \( -type f -printf '%P\n' \) -o \( -type l -printf '%P -> %l\n' \) | sort >"$work/installed"
sort "$here/installed-files.txt" >"$work/expected"
diff -u "$work/expected" "$work/installed" || fail "the installed files differ from installed-files.txt"

# Every size of the application icon and of the larger images beside it, and no other.
{
    icotool --list "$icon" | sed -n 's/.*--width=\([0-9]*\).*/\1x\1/p'
    find "$(dirname "$icon")" -name 'kestrin-*.png' -printf '%f\n' | sed 's/^kestrin-\(.*\)\.png$/\1/'
} | sed 's|.*|share/icons/hicolor/&/apps/kestrin.png|' | sort -u >"$work/icon-sizes"
grep '^share/icons/' "$work/installed" | diff -u "$work/icon-sizes" - || fail "the icon sizes differ from the icon's"
for image in share/icons/hicolor/*/apps/kestrin.png; do
    size=$(basename "$(dirname "$(dirname "$image")")")
    file -b "$image" | grep -q "^PNG image data, ${size/x/ x }, " || fail "$image: $(file -b "$image")"
done

# The launchers start the programs, which find their own folder through the link.
[ "$(bin/kestrin --version)" = "kestrin $version" ] || fail "bin/kestrin --version"
[ "$(bin/kestrin-scan --version)" = "kestrin-scan $version" ] || fail "bin/kestrin-scan --version"
printf 'lead SCHl one SCEl\x08 gap SCHl two SCEl\x08' >"$work/box.dat"
listed=$(bin/kestrin-scan "$work/box.dat")
[ "$listed" = "$(printf 'box.dat1.asf\t5\t19\nbox.dat2.asf\t24\t38\nFounded *.asf: 2')" ] || fail "bin/kestrin-scan: $listed"
# --wav finds the converter beside the program behind the link: these streams hold no header,
# so the converter's own refusal of each comes back, and the status is 1.
status=0
bin/kestrin-scan --wav "$work/wav" "$work/box.dat" 2>"$work/wav.log" || status=$?
[ "$status" = 1 ] || fail "bin/kestrin-scan --wav exited with $status: $(cat "$work/wav.log")"
grep -q '^kestrin-scan: failed box.dat2.asf: the header block has an impossible size' "$work/wav.log" ||
    fail "bin/kestrin-scan --wav: $(cat "$work/wav.log")"

entry=share/applications/kestrin.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
[ "$(sed -n 's/^Exec=//p' "$entry")" = "kestrin %f" ] || fail "the entry's Exec"
[ "$(sed -n 's/^Icon=//p' "$entry")" = kestrin ] || fail "the entry's Icon"
# Every file's type derives from application/octet-stream, so the entry is offered for any file
# once the desktop's database has read it.
cp -r share/applications "$work/applications"
update-desktop-database "$work/applications" || fail "update-desktop-database"
grep -qx 'application/octet-stream=kestrin.desktop;' "$work/applications/mimeinfo.cache" ||
    fail "the desktop's database offers the entry for no file: $(cat "$work/applications/mimeinfo.cache")"

for page in share/man/man1/*.1.gz; do
    # man-db's own check of the NAME section, which whatis and apropos read.
    lexgrog "$page" >/dev/null || fail "$page: lexgrog finds no NAME section"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings" || fail "$page: man failed"
    [ ! -s "$work/warnings" ] || fail "$page: $(cat "$work/warnings")"
    grep -q "^NAME" "$work/page.txt" || fail "$page: nothing rendered"
done
echo PASS
