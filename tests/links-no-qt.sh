#!/usr/bin/env bash
# usage: links-no-qt.sh PROGRAM...
# Fails when one of the programs loads a Qt library, directly or through another library. The
# programs that show no window link only the layers below the window layer; this holds them to
# it where the linker shows it.
set -euo pipefail
status=0
for program in "$@"; do
    qt=$(ldd "$program" | { grep -o 'libQt[0-9A-Za-z]*' || true; } | sort -u | tr '\n' ' ')
    if [ -n "$qt" ]; then
        echo "FAIL: $program loads $qt"
        status=1
    else
        echo "ok: $program loads no Qt library"
    fi
done
exit $status
