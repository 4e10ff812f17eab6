#!/usr/bin/env bash
# End to end: starts the player under an X server of its own (no window manager), finds its main
# window, checks title, size, position and icon, opens a container whose name holds double
# quotes by typing that name into the real file dialog, dismisses the count message, converts a
# stream that the real converter refuses and dismisses the failure report (an older WAV of the
# same name stays as it was), opens the help window, takes screenshots, asks the window to close
# as a close box does, and expects exit code 0. Then starts the player with the container named
# on its command line, which it scans at once, and, when asked for the picture, selects rows and
# opens the list's popup menu. Then starts the player again with its text scaled to 150 %, where
# the designed position would put the window partly off the screen, and checks that it lies
# wholly on the screen, moved in just far enough.
#
# usage: end-to-end.sh <kestrin> <sx.exe> <kestrin_close_window> [<screenshot of the main window after the scan> [<screenshot with the popup menu open>]]
# Exits 77 (skipped) when the X tools are missing.
set -euo pipefail

for tool in Xvfb xdotool xwininfo xprop /usr/bin/import /usr/bin/identify; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

kestrin=$1
converter=$2
close_window=$3
screenshot=${4:-}
menu_screenshot=${5:-}

work=$(mktemp -d)
pid=
xvfb=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    # Waiting for the server to be gone keeps its display number from being taken again while
    # it still tears down its socket.
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Xvfb picks a free display number itself and writes it to the pipe once it accepts clients,
# so that parallel runs never race for the same number. Without -noreset the server resets
# whenever its last client disconnects, and a client connecting meanwhile is refused.
mkfifo "$work/display"
# 1152 pixels across hold the designed position (553 + 314) as they are, but not at 150 %: 768
# of the layout's pixels, a width that the scaled layout fills without rounding.
Xvfb -displayfd 5 -screen 0 1152x864x24 -nolisten tcp -noreset 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
read -r number <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$number"
xdotool getdisplaygeometry >/dev/null || fail "cannot reach the X server on $DISPLAY"

# The player writes its files beside itself, so it runs from a copy in the scratch directory,
# with the converter beside it. It also starts there, where the file dialog opens first.
cp "$kestrin" "$work/kestrin"
cp "$converter" "$work/sx.exe"
unset QT_QPA_PLATFORM
(cd "$work" && exec ./kestrin) &
pid=$!

# Prints the id of the visible window whose title matches the pattern, once there is one.
wait_for_window() {
    local id=
    while [ -z "$id" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the player ended while waiting for \"$1\""
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] || sleep 0.05
    done
    echo "$id"
}

# Keys typed through the X server go to the window with the input focus, so a dialog only
# hears them once the X server has given it the focus.
wait_for_focus() {
    while [ "$(xdotool getwindowfocus 2>/dev/null || true)" != "$1" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the player ended while waiting for the focus"
        sleep 0.05
    done
}

wait_until_gone() {
    while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || fail "the player ended while \"$1\" was up"
        sleep 0.05
    done
}

main=$(wait_for_window '^Kestrin ASF Player$')

[ "$(xdotool getwindowname "$main")" = "Kestrin ASF Player" ] || fail "title"
info=$(xwininfo -id "$main")
field() { echo "$info" | sed -n "s/^ *$1: *//p"; }
[ "$(field Width)" = 314 ] || fail "client width $(field Width), expected 314"
[ "$(field Height)" = 210 ] || fail "client height $(field Height), expected 210"
# Without a window manager there is no frame: the client's corner is the outer corner.
[ "$(field 'Absolute upper-left X')" = 553 ] || fail "left $(field 'Absolute upper-left X')"
[ "$(field 'Absolute upper-left Y')" = 90 ] || fail "top $(field 'Absolute upper-left Y')"
icon=$(xprop -id "$main" _NET_WM_ICON)
case "$icon" in *"Icon (48 x 48)"*"Icon (32 x 32)"*"Icon (16 x 16)"*) ;; *) fail "the window's icon: $icon" ;; esac

/usr/bin/import -window "$main" "$work/started.png"
[ "$(/usr/bin/identify -format '%wx%h' "$work/started.png")" = 314x210 ] || fail "screenshot size"

# A container with three streams, opened through the file dialog: click "Open File", type the
# file's name into the dialog's name field, which has the focus, and confirm. The dialog shows
# the player's working directory, this one; a bare name is typed rather than a path because
# the dialog changes directory while a typed path passes a '/', and keys may go astray then.
# The name holds double quotes, which the dialog must not take for a list of names.
container='my "odd" soundtrack.big'
{
    head -c 64 /dev/zero
    for size in 4000 12000 800; do
        printf 'SCHl'
        head -c "$size" /dev/zero | tr '\0' 'a'
        printf 'SCEl\x08'
    done
} >"$work/$container"
xdotool mousemove --window "$main" 244 20 click 1
dialog=$(wait_for_window '^Open$')
wait_for_focus "$dialog"
xdotool type --delay 0 "$container"
xdotool key Return
wait_until_gone '^Open$'

# The count message; OK has the focus.
box=$(wait_for_window '^Information$')
wait_for_focus "$box"
xdotool key Return
wait_until_gone '^Information$'

if [ -n "$screenshot" ]; then
    # Only for the picture: give the window its last repaint after the box went away.
    sleep 0.3
    /usr/bin/import -window "$main" "$screenshot"
fi

# The streams hold no audio that the converter knows: converting the first one fails, which a
# stop box captioned with the program's title says, while an older WAV of the same name stays.
older="$work/$container""1.asf.wav"
printf 'older conversion' >"$older"
xdotool mousemove --window "$main" 30 14 click 1
xdotool mousemove --window "$main" 244 116 click 1
box=$(wait_for_window '^Kestrin$')
wait_for_focus "$box"
xdotool search --onlyvisible --name '^Information$' >/dev/null 2>&1 && fail "a failed conversion was reported as saved"
xdotool key Return
wait_until_gone '^Kestrin$'
[ "$(cat "$older")" = "older conversion" ] || fail "the failed conversion changed the older WAV"
leftovers=$(cd "$work" && ls -A | grep -v -x -F -e kestrin -e sx.exe -e "$container" -e "$(basename "$older")" -e toconvert.asf -e display -e xvfb.log -e started.png || true)
[ -z "$leftovers" ] || fail "the failed conversion left files behind: $leftovers"

# While the help window is up, the main window is disabled and a close request to it is
# dropped: the help window closes, and the main window is still there afterwards.
xdotool mousemove --window "$main" 244 148 click 1
help=$(wait_for_window '^Help / Support$')
"$close_window" "$main" || fail "could not send the close request"
"$close_window" "$help" || fail "could not send the close request to the help window"
wait_until_gone '^Help / Support$'
kill -0 "$pid" 2>/dev/null || fail "the player ended on a close request sent while a modal window was up"
xdotool search --onlyvisible --name '^Kestrin ASF Player$' >/dev/null || fail "the main window went away"

"$close_window" "$main" || fail "could not send the close request"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit code $status, expected 0"

# A container named on the command line is scanned as soon as the window is up: the count
# message comes without Open File.
cp "$work/$container" "$work/soundtrack.big"
(cd "$work" && exec ./kestrin soundtrack.big) &
pid=$!
main=$(wait_for_window '^Kestrin ASF Player$')
box=$(wait_for_window '^Information$')
wait_for_focus "$box"
xdotool key Return
wait_until_gone '^Information$'
if [ -n "$menu_screenshot" ]; then
    # Rows 1 to 2 selected, and the popup menu opened on the second with a right click.
    xdotool mousemove --window "$main" 40 14 click 1
    xdotool mousemove --window "$main" 40 27 keydown shift click 1 keyup shift
    xdotool mousemove --window "$main" 40 27 click 3
    # Only for the picture: let the menu come up and be drawn. Without a window manager the
    # menu is a window of its own over the main one, so the picture is cut from the screen.
    sleep 0.5
    /usr/bin/import -window root -crop 314x210+553+90 +repage "$menu_screenshot"
    xdotool key Escape
fi
"$close_window" "$main" || fail "could not send the close request"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit code $status of the player started with a file, expected 0"

# At 150 % the layout's 314 by 210 pixels take 471 by 315 of the screen, and the designed
# position (553, 90) 829 and 135: the window would reach past the 1152-pixel screen. It starts
# moved in just far enough, at the screen's right edge, at the designed height.
(cd "$work" && QT_FONT_DPI=144 exec ./kestrin) &
pid=$!
main=$(wait_for_window '^Kestrin ASF Player$')
info=$(xwininfo -id "$main")
[ "$(field Width)" = 471 ] || fail "scaled client width $(field Width), expected 471"
[ "$(field Height)" = 315 ] || fail "scaled client height $(field Height), expected 315"
[ "$(field 'Absolute upper-left X')" = 681 ] || fail "scaled left $(field 'Absolute upper-left X'), expected 681"
[ "$(field 'Absolute upper-left Y')" = 135 ] || fail "scaled top $(field 'Absolute upper-left Y'), expected 135"
"$close_window" "$main" || fail "could not send the close request"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit code $status of the scaled player, expected 0"
echo "PASS"
