#!/usr/bin/env bash
# The Debian package that scripts/package makes, built here into a scratch folder and read
# without installing it: its files are those of installed-files.txt under /usr, and it depends
# on the runtime libraries that the programs link (found by dpkg-shlibdeps), no development
# package among them.
#
# usage: package.sh <cpack> <build directory> <version>
set -euo pipefail

cpack=$1
build=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=check-common.sh
. "$here/check-common.sh"
require_tools dpkg-deb dpkg-shlibdeps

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
echo PASS
