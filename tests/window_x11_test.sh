#!/usr/bin/env bash
# The program as a user meets it: a real X server with a window manager, an
# address pasted through the clipboard, Alt+T, the result copied back out.
# Usage: window_x11_test.sh PATH-TO-morvane
set -u
app=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5
"$app" >"$work/app.log" 2>&1 &
pids+=($!)

window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared: $(cat "$work/app.log")"
xdotool windowactivate --sync "$window" || fail "could not activate the window"
sleep 0.3

# The title, the client size and both icon sizes, as the window system sees them.
[ "$(xdotool getwindowname "$window")" = "Morvane" ] || fail "title is '$(xdotool getwindowname "$window")'"
geometry=$(xwininfo -id "$window")
grep -q 'Width: 491' <<<"$geometry" && grep -q 'Height: 362' <<<"$geometry" || fail "size: $geometry"
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
[[ $icons == *"Icon (16 x 16)"* && $icons == *"Icon (32 x 32)"* ]] || fail "icons: $icons"

# Focus starts in the upper box: paste, convert, then Tab to the lower box and
# copy it out, again until the result is there (a busy machine may be slow).
printf '%s' 'page?a=1&b=&c=x%20y' | xclip -selection clipboard
xdotool key --window "$window" ctrl+v alt+t Tab
result=""
for _ in $(seq 50); do
    sleep 0.1
    xdotool key --window "$window" ctrl+a ctrl+c
    result=$(timeout 2 xclip -o -selection clipboard 2>/dev/null)
    [ "$result" = 'page//a/1/c/x+y' ] && break
done
[ "$result" = 'page//a/1/c/x+y' ] || fail "lower box holds '$result'"
echo "real X: window, icons and conversion as expected"
