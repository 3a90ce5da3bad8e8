#!/usr/bin/env bash
# A huge one-line address pasted into the window through the clipboard, as a
# user does it, under Xvfb with a window manager. For each program and size:
#   paste    from Ctrl+V until the window answers again (the last characters
#            of the pasted line, selected with the keyboard, come back
#            through the selection clipboard);
#   result   from Alt+T until the same holds for the lower box;
#   idle     the share of a core the window uses, with the cursor blinking
#            in the upper and then in the lower box (CPU time from /proc);
#   peak     the window's peak resident memory (VmHWM), for the record.
# The programs take turns within each repetition; the medians are reported
# beside the targets (paste <= 3 s, result <= 2 s, idle <= 3 %).
# Usage: window_huge.sh [-s MB,MB...] [-r REPETITIONS] [-i IDLE-SECONDS] PATH-TO-morvane...
# (needs xvfb, openbox, xdotool, xclip, x11-utils)
set -euo pipefail
sizes=2,5
reps=3
idle=5
while getopts 's:r:i:' option; do
    case $option in
        s) sizes=$OPTARG ;;
        r) reps=$OPTARG ;;
        i) idle=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-s MB,MB...] [-r N] [-i SECONDS] PATH-TO-morvane..." >&2; exit 2; }
apps=("$@")

work=$(mktemp -d)
source "$(dirname "$0")/../tests/desktop_session.sh"
private_home "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$*" >&2
    exit 1
}
start_x "$work"

# One line of arguments, empty ones among them, ending in a marker that the
# keyboard selects to see that the window has caught up.
for mb in ${sizes//,/ }; do
    awk -v n=$((mb * 1000000)) 'BEGIN {
        printf "https://example.com/p?"
        for (size = 22; size < n - 16; size += 11) printf "k%04d=v&e=&", size % 9973
        printf "z=END"
    }' >"$work/$mb.txt"
done

now() { date +%s.%N; }
# cpu PID: the CPU time the process has used, in clock ticks.
cpu() { awk '{ print $14 + $15 }' <(sed 's/.*) //; s/^/x /' "/proc/$1/stat"); }
ticks=$(getconf CLK_TCK)

# since T0: the seconds since T0, once the selection clipboard holds the
# marker; the limit with a "+" when it does not within the limit.
limit=60
since() {
    local t
    while t=$(echo "$(now) - $1" | bc) && [ "$(echo "$t < $limit" | bc)" = 1 ]; do
        [ "$(timeout 5 xclip -o -selection primary 2>/dev/null)" = END ] && { echo "$t"; return; }
        sleep 0.1
    done
    echo "$limit+"
}

# idle_share PID: the share of a core used over the idle interval, in %.
idle_share() {
    local before after
    before=$(cpu "$1")
    sleep "$idle"
    after=$(cpu "$1")
    echo "scale=1; 100 * ($after - $before) / ($ticks * $idle)" | bc
}

# measure APP MB: one run; prints "paste result idle-upper idle-lower peak-MB".
measure() {
    local app=$1 mb=$2 window="" pid t0 paste result upper lower peak
    "$app" >"$work/app.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$pid" --name '^Morvane$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no window: $(cat "$work/app.log")" >&2; return 1; }
    xdotool windowactivate --sync "$window"
    sleep 0.3
    xclip -selection clipboard <"$work/$mb.txt"
    xdotool mousemove --window "$window" 200 80 click 1
    sleep 0.3
    printf '' | xclip -selection primary

    t0=$(now)
    xdotool key --window "$window" ctrl+v ctrl+End shift+Left shift+Left shift+Left
    paste=$(since "$t0")
    xdotool key --window "$window" ctrl+End
    sleep 1
    upper=$(idle_share "$pid")

    printf '' | xclip -selection primary
    t0=$(now)
    # Alt+T presses the button about 0.1 s later; the click into the lower
    # box and the keys that follow wait behind the conversion.
    xdotool key --window "$window" alt+t
    sleep 0.2
    xdotool mousemove --window "$window" 200 272 click 1
    xdotool key --window "$window" ctrl+End shift+Left shift+Left shift+Left
    result=$(since "$t0")
    xdotool key --window "$window" ctrl+End
    sleep 1
    lower=$(idle_share "$pid")
    peak=$(awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$pid/status")

    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$paste $result $upper $lower $peak"
}

# median: the median of the numbers on standard input; a "+" stays on it
# when the repetitions that reached the limit decide it.
median() {
    sort -g | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : v[NR / 2 + 1]
        printf (m ~ /\+$/) ? ">%.0f\n" : "%.2f\n", m
    }'
}

for mb in ${sizes//,/ }; do
    for rep in $(seq "$reps"); do
        for i in "${!apps[@]}"; do
            measure "${apps[$i]}" "$mb" >>"$work/$mb.$i"
            echo "  $mb MB, repetition $rep, ${apps[$i]}: $(tail -n 1 "$work/$mb.$i")" >&2
        done
    done
done

columns='%-6s %-8s %8s %8s %12s %12s %8s\n'
printf "\n$columns" size program "paste s" "result s" "idle upper%" "idle lower%" "peak MB"
printf "$columns" "" target "<= 3" "<= 2" "<= 3" "<= 3" ""
for mb in ${sizes//,/ }; do
    for i in "${!apps[@]}"; do
        # shellcheck disable=SC2046 # one median a column
        printf "$columns" "$mb MB" "#$((i + 1))" $(for column in 1 2 3 4 5; do
            cut -d' ' -f$column "$work/$mb.$i" | median
        done)
    done
done
for i in "${!apps[@]}"; do echo "#$((i + 1)): ${apps[$i]}"; done
echo "(medians of $reps repetitions, idle over $idle s; >N: did not catch up within N s)"
