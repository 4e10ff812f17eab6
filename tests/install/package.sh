#!/usr/bin/env bash
# The Debian package that scripts/package makes, built here into a scratch folder and read
# without installing it: its files are those of installed-files.txt under /usr, it depends on
# the runtime libraries that the programs link (found by dpkg-shlibdeps), no development
# package among them, its changelog is in Debian's format with the package's version and
# maintainer on its latest entry, its copyright file is machine-readable, and lintian, where it
# is installed, reports no error and no warning. (The hardening of Debian's build flags is
# scripts/package's, which checks its own package with lintian: this build is the tests'.)
#
# usage: package.sh <cpack> <build directory> <version>
set -euo pipefail

cpack=$1
build=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=check-common.sh
. "$here/check-common.sh"
require_tools dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file /usr/bin/python3

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$work/kestrin_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"

[ "$(dpkg-deb -f "$deb" Package)" = kestrin ] || fail "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "Section"

# Files and links, without the folders.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { line = $6; for (i = 7; i <= NF; i++) line = line " " $i; print line }' |
    sed 's|^\./usr/||' | sort >"$work/packaged"
sort "$here/installed-files.txt" >"$work/expected"
diff -u "$work/expected" "$work/packaged" || fail "the package's files differ from installed-files.txt"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 libmpg123-0 libflac12 libglib2.0-0 \
    libstdc++6 libc6; do
    echo ", $depends," | grep -q ", $library[ ,(]" || fail "Depends lacks $library: $depends"
done
if echo "$depends" | grep -q -- '-dev'; then
    fail "Depends names a development package: $depends"
fi

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/kestrin
gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "changelog.gz is no gzip file"
changelog() { dpkg-parsechangelog -l "$work/changelog" -S "$1" 2>"$work/changelog.log" || fail "the changelog: $(cat "$work/changelog.log")"; }
[ "$(changelog Source)" = kestrin ] || fail "the changelog is not kestrin's: $(changelog Source)"
[ "$(changelog Version)" = "$version" ] || fail "the changelog's latest entry is for $(changelog Version), the package is $version"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[ "$(changelog Maintainer)" = "$maintainer" ] || fail "the changelog's latest entry is signed by $(changelog Maintainer), the package's Maintainer is $maintainer"
/usr/bin/python3 "$here/check_copyright.py" "$doc/copyright" >"$work/copyright.log" 2>&1 || fail "$(cat "$work/copyright.log")"

if command -v lintian >/dev/null; then
    # Without its notice that it runs as root, as the tests do in CI.
    report=$(lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges') || true
    if echo "$report" | grep -E -q '^[EW]: '; then
        fail "lintian: $report"
    fi
    # What it reports at the level of information, for the log.
    [ -z "$report" ] || echo "$report"
else
    echo "lintian is not installed: the package is not checked by it (scripts/setup installs it)"
fi
echo PASS
