#!/usr/bin/env bash
# The program as a user meets it: a real X server with a window manager,
# addresses pasted through the clipboard, Alt+T, the result copied back out
# through the clipboard and the selection; then the same window under a
# desktop's font through the GTK platform theme; and the command line.
# Usage: window_x11_test.sh PATH-TO-morvane BUILD-DIR DESKTOP-ENTRY VERSION
# With MORVANE_SCREENSHOTS=DIR it also saves the window at the default font,
# at 12 pt and under a dark theme there.
set -u
app=$1
build=$2
entry=$3
version=$4
shots=${MORVANE_SCREENSHOTS:-}

# Everything this test and the programs it starts write stays in here: the
# X server's and the window manager's logs, caches, the GTK settings.
work=$(mktemp -d "$build/window-x11.XXXXXX")
source "$(dirname "$0")/desktop_session.sh"
private_home "$work"

pids=()
cleanup() {
    end_session "$work" || status=1
    rm -rf "$work"
    exit "$status"
}
trap 'status=$?; cleanup' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# --help and --version answer on the terminal and exit, with no display.
env -u DISPLAY "$app" --version >"$work/version.out" 2>&1 || fail "--version exited $?: $(cat "$work/version.out")"
[ "$(cat "$work/version.out")" = "morvane $version" ] || fail "--version says '$(cat "$work/version.out")'"
env -u DISPLAY "$app" --help >"$work/help.out" 2>&1 || fail "--help exited $?: $(cat "$work/help.out")"
grep -q '^Usage: .*morvane' "$work/help.out" && grep -q -- '--version' "$work/help.out" ||
    fail "--help says: $(cat "$work/help.out")"

start_x "$work"

# An option the program does not know is an error, not a window.
if "$app" --no-such-option >"$work/unknown.out" 2>&1; then fail "--no-such-option opened the program"; fi
[ "$(head -n 1 "$work/unknown.out")" = "morvane: unrecognized option '--no-such-option'" ] ||
    fail "--no-such-option says: $(cat "$work/unknown.out")"

# open_window LOG [VAR=VALUE...]: starts the program, sets $window and $app_pid.
open_window() {
    local log=$1
    shift
    env "$@" "$app" >"$work/$log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Morvane$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window appeared: $(cat "$work/$log")"
    xdotool windowactivate --sync "$window" || fail "could not activate the window"
    sleep 0.3
    # Points inside the upper and the lower box, wherever the font put them.
    local size
    size=$(client_size)
    upper=(200 $((80 * ${size#*x} / 362)))
    lower=(200 $((272 * ${size#*x} / 362)))
}

# client_size: the window's client area as WIDTHxHEIGHT.
client_size() {
    xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

# click_box X Y: puts the focus into the box under a point of the client area.
click_box() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.1
}

# copied_out X Y FILE: what Ctrl+A, Ctrl+C in the box at X Y put on the
# clipboard, and into FILE.primary what the selection clipboard holds then.
copied_out() {
    click_box "$1" "$2"
    xdotool key --window "$window" ctrl+a ctrl+c
    sleep 0.2
    timeout 2 xclip -o -selection clipboard >"$3" 2>/dev/null
    timeout 2 xclip -o -selection primary >"$3.primary" 2>/dev/null
}

# convert_pasted FILE EXPECTED-FILE KEYS...: pastes FILE into the upper box,
# presses KEYS (Alt+T among them) and waits until the lower box, copied out,
# holds EXPECTED-FILE.
convert_pasted() {
    local input=$1 expected=$2
    shift 2
    xclip -selection clipboard <"$input"
    click_box "${upper[@]}"
    xdotool key --window "$window" ctrl+a ctrl+v "$@"
    for _ in $(seq 30); do
        copied_out "${lower[@]}" "$work/out"
        cmp -s "$work/out" "$expected" && return 0
        sleep 0.1
    done
    fail "lower box holds '$(cat "$work/out")', expected '$(cat "$expected")'"
}

open_window app.log

# The title, the client size, both icon sizes and the class, as the window
# system sees them; the desktop entry names the same class.
[ "$(xdotool getwindowname "$window")" = "Morvane" ] || fail "title is '$(xdotool getwindowname "$window")'"
[ "$(client_size)" = "491x362" ] || fail "client area at the reference font is $(client_size)"
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
[ "$icons" = "Icon (16 x 16) Icon (32 x 32) " ] || fail "icons: $icons"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
grep -qx "StartupWMClass=$class" "$entry" || fail "window class '$class' is not the entry's StartupWMClass"

# An address through the clipboard, in New Mode.
printf '%s' 'page?a=1&b=&c=x%20y' >"$work/address"
printf '%s' 'page//a/1/c/x+y' >"$work/path"
convert_pasted "$work/address" "$work/path" alt+t
[ -n "$shots" ] && import -window "$window" "$shots/window-default-font.png"

# Characters that a plain-text export would change, trimmed only: both boxes
# give out exactly the bytes that went in, through the clipboard and the
# selection alike. (No-break space, line separator, zero-width joiner,
# combining mark, an astral character.)
printf 'p?a=x\xc2\xa0y\xe2\x80\xa8z&f=\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7&c=e\xcc\x81&d=\xf0\x9d\x84\x9e' \
    >"$work/unusual"
convert_pasted "$work/unusual" "$work/unusual" alt+n alt+t
cmp -s "$work/out.primary" "$work/unusual" || fail "the selection from the lower box holds '$(cat "$work/out.primary")'"
copied_out "${upper[@]}" "$work/upper"
cmp -s "$work/upper" "$work/unusual" || fail "the upper box gives out '$(cat "$work/upper")'"
cmp -s "$work/upper.primary" "$work/unusual" || fail "the selection from the upper box holds '$(cat "$work/upper.primary")'"
kill "$app_pid"
wait "$app_pid" 2>/dev/null

# A desktop's font through the GTK platform theme: the window grows with it
# and keeps its proportions.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-font-name=Sans 12\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
open_window app-gtk.log QT_QPA_PLATFORMTHEME=gtk3
size=$(client_size)
width=${size%x*}
height=${size#*x}
[ "$width" -gt 491 ] || fail "client area under Sans 12 is $size (is qt6-gtk-platformtheme installed?)"
[ $((width * 362 - height * 491)) -le 491 ] && [ $((height * 491 - width * 362)) -le 491 ] ||
    fail "client area under Sans 12 is $size, not in the design's proportions"
# A line break at the end: the result keeps it, and the status line says so.
printf 'page?a=1&b=&c=x%%20y\n' >"$work/address-nl"
printf 'page//a/1/c/x+y\n' >"$work/path-nl"
convert_pasted "$work/address-nl" "$work/path-nl" alt+t
[ -n "$shots" ] && import -window "$window" "$shots/window-sans-12.png"
kill "$app_pid"
wait "$app_pid" 2>/dev/null

# XFCE's default font, GTK's "Sans 10": the button's caption as drawn stands
# as far from the button's top edge as from its bottom one, within a pixel
# (the rows above its first dark pixel against those below its last).
printf '[Settings]\ngtk-font-name=Sans 10\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
open_window app-sans-10.log QT_QPA_PLATFORMTHEME=gtk3
import -window "$window" "$work/sans-10.png" || fail "no screenshot of the window"
[ -n "$shots" ] && cp "$work/sans-10.png" "$shots/window-sans-10.png"
read -r x y w h < <(client_size | awk -Fx '{ s = $1 / 491; printf "%d %d %d %d\n", 176 * s + 0.5, 168 * s + 0.5, 81 * s + 0.5, 33 * s + 0.5 }')
# Inside the frame's top and bottom rows, clear of its rounded corners.
ink=$(convert "$work/sans-10.png" -crop "$((w - 8))x$((h - 2))+$((x + 4))+$((y + 1))" +repage -colorspace Gray \
    -threshold 40% -format '%@' info:)
[[ "$ink" =~ ^[0-9]+x([0-9]+)\+[0-9]+\+([0-9]+)$ ]] || fail "no caption in the button under Sans 10: $ink"
above=$((1 + BASH_REMATCH[2]))
below=$((h - 1 - BASH_REMATCH[2] - BASH_REMATCH[1]))
[ $((above - below)) -le 1 ] && [ $((below - above)) -le 1 ] ||
    fail "under Sans 10 the button's caption has $above px above it and $below px below"
kill "$app_pid"
wait "$app_pid" 2>/dev/null

# A dark GTK theme at GTK's "Sans 11": with New Mode unchecked, the empty
# check box and the upper box still stand out from the window, as drawn.
printf '[Settings]\ngtk-theme-name=Adwaita-dark\ngtk-font-name=Sans 11\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
open_window app-dark.log QT_QPA_PLATFORMTHEME=gtk3
xdotool key --window "$window" alt+n
sleep 0.3
import -window "$window" "$work/dark.png" || fail "no screenshot of the window"
[ -n "$shots" ] && cp "$work/dark.png" "$shots/window-adwaita-dark-sans-11.png"
# contrast X Y W H: how far the greys of that part of the window reach from
# the window's own colour (0 to 255).
contrast() {
    local window
    window=$(convert "$work/dark.png" -colorspace Gray -format '%[fx:int(255 * p{3,3}.r)]' info:)
    convert "$work/dark.png" -crop "$3x$4+$1+$2" -colorspace Gray \
        -format "%[fx:int(255 * max(maxima.r - $window / 255, $window / 255 - minima.r))]" info:
}
scale=$(client_size | awk -Fx '{ print $1 / 491 }')
at() { awk -v s="$scale" -v v="$1" 'BEGIN { print int(v * s + 0.5) }'; }
[ "$(convert "$work/dark.png" -colorspace Gray -format '%[fx:int(255 * p{3,3}.r)]' info:)" -lt 100 ] ||
    fail "the window is not dark under Adwaita-dark (is gnome-themes-extra installed?)"
# The check box's own box: its first 14 pixels, the caption starts further on.
box=$(contrast "$(at 336)" "$(at 160)" 14 "$(at 17)")
[ "$box" -ge 48 ] || fail "under Adwaita-dark the unchecked box differs from the window by only $box of 255"
# The upper box's top edge.
edge=$(contrast "$(at 100)" "$(($(at 24) - 1))" 200 3)
[ "$edge" -ge 48 ] || fail "under Adwaita-dark the upper box's edge differs from the window by only $edge of 255"
echo "real X: command line, window, class, icons, exact copies, conversion, $size under Sans 12, the caption centred under Sans 10 ($above px above, $below below), outlines under Adwaita-dark"
