#!/usr/bin/env bash
# What a reader of the window meets on a real X server with a window manager:
#   speech  what the Orca screen reader says as a user tabs through the window
#           and activates the button by Alt+T, Space and a click;
#   drawn   the status line as drawn, read back from the screen by OCR;
#   beside_orca  the speech test beside an Orca already running.
# Usage: window_reader_test.sh CASE PATH-TO-morvane PATH-TO-morvane-cli BUILD-DIR [AT-SPI-BUS-LAUNCHER]
# With MORVANE_SCREENSHOTS=DIR the drawn case also saves the window, each
# crop it reads and the line's tooltip there. With MORVANE_KEEP set, the work
# folder (with Orca's whole log) stays in BUILD-DIR.
set -u
case=$1
app=$2
cli=$3
build=$4
bus_launcher=${5:-/usr/libexec/at-spi-bus-launcher}
shots=${MORVANE_SCREENSHOTS:-}

fail() {
    echo "FAIL: $*"
    [ -f "${work:-}/speech" ] && { echo "Orca said:"; sed 's/^/    /' "$work/speech"; }
    grep -h 'sound device failed' "${work:-}"/runtime/speech-dispatcher/log/*.log 2>/dev/null | sed 's/^/speech-dispatcher: /'
    exit 1
}

# Orca runs once per user: a second one quits at once. So the speech test
# needs the only one, and stands aside for a user's own (a desktop session's
# screen reader) unless it runs under CI, where a skip would go unseen. One
# that a run of this test left behind is a fault of the tests.
if [ "$case" = speech ]; then
    users=()
    for orca in $(pgrep -u "$(id -u)" -x orca); do
        # One that has ended but is not yet reaped is no longer running.
        state=$(ps -o stat= -p "$orca") || continue
        [[ "$state" == Z* ]] && continue
        runtime=$(tr '\0' '\n' <"/proc/$orca/environ" 2>/dev/null | sed -n 's/^XDG_RUNTIME_DIR=//p')
        [[ "$runtime" == */window-reader.*/runtime ]] &&
            fail "an Orca of another run of this test is still running (process $orca, in ${runtime%/runtime})"
        users+=("$orca")
    done
    if [ ${#users[@]} -ne 0 ]; then
        [ "${CI:-}" = true ] &&
            fail "an Orca of this user is already running (process ${users[0]}); under CI the speech test does not skip"
        echo "SKIP: an Orca of this user is already running (process ${users[0]}), and Orca runs once per user"
        exit 77
    fi
fi

# Everything this test and the programs it starts write stays in here.
work=$(mktemp -d "$build/window-reader.XXXXXX")
source "$(dirname "$0")/desktop_session.sh"
private_home "$work"

pids=()
cleanup() {
    end_session "$work" || status=1
    [ -n "${MORVANE_KEEP:-}" ] || rm -rf "$work"
    exit "$status"
}
trap 'status=$?; cleanup' EXIT

# window_open LOG: starts the program, sets $window and $app_pid.
window_open() {
    env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" >"$work/$1" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Morvane$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window appeared: $(cat "$work/$1")"
    xdotool windowactivate --sync "$window" || fail "could not activate the window"
}

# paste_address TEXT: puts TEXT into the upper box through the clipboard (typing it
# would have each key echoed).
paste_address() {
    printf '%s' "$1" | xclip -selection clipboard
    xdotool mousemove --window "$window" 200 80 click 1
    xdotool key --window "$window" ctrl+a ctrl+v
    sleep 0.3
}

# reason ADDRESS: the filter's sentence for an address without a result,
# which the window shows too.
reason() {
    "$cli" "$1" 2>&1 >/dev/null | sed -n 's/^morvane-cli: .*no result: //p'
}

speech() {
    # A session bus of its own, the accessibility bus on it, and Orca.
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] || fail "no session bus: $(cat "$work/dbus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
    "$bus_launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
    pids+=($!)
    # Orca asks the bus for the accessibility bus as it starts.
    for _ in $(seq 50); do
        gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    gsettings set org.gnome.desktop.a11y.applications screen-reader-enabled true
    # Speech goes to no sound device, whether the machine has one or not: a
    # synthesizer (espeak-ng) that cannot open one makes Orca fall silent after
    # its first sentence. libao's null driver takes the sound and drops it.
    [ -f /etc/speech-dispatcher/speechd.conf ] || fail "speech-dispatcher is not installed"
    mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
    { cat /etc/speech-dispatcher/speechd.conf && echo 'AudioOutputMethod "libao"'; } \
        >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
    echo default_driver=null >"$HOME/.libao"
    # Orca writes its log through a buffer, which a terminal flushes at
    # each line: it writes to one that script(1) keeps.
    script -q -f -c "orca --debug-file=/dev/stdout -u '$work/orca-settings' 2>'$work/orca.out'" "$work/orca.log" \
        </dev/null >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 150); do grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$work/orca.log" 2>/dev/null && break; sleep 0.1; done
    grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$work/orca.log" 2>/dev/null ||
        fail "Orca did not start: $(cat "$work/orca.out")"

    # said_since LINE: what Orca said after line LINE of its log, one
    # utterance a line, into $work/speech.
    said_since() {
        tail -n +"$(($1 + 1))" "$work/orca.log" | tr -d '\r' | sed 's/ *{[^{}]*}$//' |
            sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)'$/\1/p" |
            sed 's/ *$//' >"$work/speech"
    }
    # says WHAT KEYS...: presses KEYS (or "click" for a click on the button)
    # and waits until Orca says the line WHAT.
    says() {
        local what=$1 from
        shift
        from=$(wc -l <"$work/orca.log")
        if [ "$1" = click ]; then
            # The button's middle, wherever the window manager put the window.
            xdotool mousemove --window "$window" 216 184 click 1
        else
            xdotool key --window "$window" "$@"
        fi
        for _ in $(seq 50); do
            said_since "$from"
            grep -qxF -- "$what" "$work/speech" && return 0
            sleep 0.1
        done
        fail "after $*, Orca did not say '$what'"
    }
    # status: the status line's description as the accessibility bus offers
    # it, which holds every sentence of the line.
    status() {
        /usr/bin/python3 - <<'EOF'
import pyatspi
def find(node):
    for child in node:
        if child is None:
            continue
        if child.name == "Status":
            return child
        found = find(child)
        if found:
            return found
for app in pyatspi.Registry.getDesktop(0):
    if app and app.name == "morvane":
        line = find(app)
        print(line.getRoleName() + "|" + line.description)
EOF
    }
    # activation SENTENCE KEYS...: the activation makes Orca say the status
    # line's sentences, which must be SENTENCE when it is given.
    activation() {
        local expected=$1
        shift
        says "notification Status." "$@"
        shown=$(status)
        [ "${shown%%|*}" = notification ] || fail "the status line is offered as '${shown%%|*}'"
        shown=${shown#*|}
        # The window isolates each quote (U+2068 ... U+2069); the filter's sentence has no isolates.
        plain=$(printf '%s' "$shown" | LC_ALL=C sed 's/\xe2\x81\xa8//g; s/\xe2\x81\xa9//g')
        [ -z "$expected" ] || [ "$plain" = "$expected" ] || fail "the status line holds '$shown', expected '$expected'"
        for _ in $(seq 20); do
            grep -qxF -- "$shown" "$work/speech" && return 0
            sleep 0.1
            said_since "$from_activation"
        done
        fail "after $*, Orca did not say the status '$shown'"
    }

    window_open app.log
    from=$(wc -l <"$work/orca.log")
    # The focus starts in the upper box.
    for _ in $(seq 50); do
        said_since 0
        grep -qxF "Address to convert text." "$work/speech" && break
        sleep 0.1
    done
    grep -qxF "Address to convert text." "$work/speech" || fail "Orca did not name the upper box"
    # The lower box by its own name.
    says "Converted address text." Tab
    grep -qF "Status text" "$work/speech" && fail "the lower box is called by the status line's name"

    # Alt+T without a result, from the lower box.
    from_activation=$(wc -l <"$work/orca.log")
    activation "$(reason "")" alt+t
    # With a result and notes, from the upper box: every sentence is said,
    # the summary too, which the line shows only behind its count.
    paste_address 'login?next=/cart?id=5&ref='
    from_activation=$(wc -l <"$work/orca.log")
    activation 'Dropped 1 empty argument; kept 1. Argument 1 loses "?id=5" behind a second "?".' alt+t
    notes=$shown
    paste_address "$(printf 'https://ex.com/p?a=1\nhttps://ex.com/q?b=2\nhttps://ex.com/r?c=3')"
    from_activation=$(wc -l <"$work/orca.log")
    activation 'No empty argument dropped; kept 1. The input has 3 lines; they count as one address. Argument 1 loses "?b=2\nhttps://ex.com/..." behind a second "?".' alt+t
    paste_address 'page?a=1&b='
    from_activation=$(wc -l <"$work/orca.log")
    activation "" alt+t
    [ "$shown" != "$notes" ] || fail "two inputs gave the same status '$shown'"
    plain=$shown
    # Space on the focused button, twice: each activation is heard.
    says "Trim URL Arguments push button." Tab Tab
    from_activation=$(wc -l <"$work/orca.log")
    activation "$plain" space
    from_activation=$(wc -l <"$work/orca.log")
    activation "$plain" space
    # A click, on an address whose reason names its argument.
    paste_address 'page?a=1&flag'
    from_activation=$(wc -l <"$work/orca.log")
    activation "$(reason 'page?a=1&flag')" click
    echo "Orca names both boxes and speaks the status after Alt+T, Space and a click"
}

drawn() {
    window_open app.log
    local input expected read row=0
    # drawn_is ADDRESS EXPECTED: after Alt+T on ADDRESS, the status line reads
    # EXPECTED. The line is cut from the window at its design place and read
    # at four times its size.
    # The status line's place in the window, as WIDTHxHEIGHT+X+Y.
    line_at=457x20+16+340
    drawn_is() {
        row=$((row + 1))
        paste_address "$1"
        xdotool key --window "$window" alt+t
        for _ in $(seq 10); do
            sleep 0.3
            import -window "$window" -crop "$line_at" +repage "$work/line-$row.png" ||
                fail "could not take the window"
            convert "$work/line-$row.png" -resize 400% "$work/line-$row-4x.png"
            read=$(tesseract "$work/line-$row-4x.png" - --psm 7 2>/dev/null | tr -d '\f' | sed '/^$/d')
            [ "$read" = "$2" ] && break
        done
        [ -n "$shots" ] && cp "$work/line-$row.png" "$shots/status-line-$row.png"
        [ "$read" = "$2" ] || fail "for '$1' the status line reads '$read', expected '$2'"
    }
    # "&" once and twice, which a mnemonic would draw as an underline and as
    # one "&".
    drawn_is page "$(reason page)"
    drawn_is 'p?a=1&q=x&&y=1' "$(reason 'p?a=1&q=x&&y=1')"
    # Quoted text that looks like markup.
    drawn_is 'p?a=1&<i>flag</i>' "$(reason 'p?a=1&<i>flag</i>')"
    # A result: its summary alone when nothing else is told; when not every
    # sentence fits (at the default font, DejaVu Sans 9 pt), text that is lost
    # comes first, and the summary is counted with the other notes.
    drawn_is 'page?a=1&b=' 'Dropped 1 empty argument; kept 1.'
    drawn_is 'https://shop.example/login?next=/cart?id=5&ref=' \
        'Argument 1 loses "?id=5" behind a second "?". (+1 note: Shift+F1)'
    drawn_is 'p?a=1&c=x=<b>y' 'Argument 2 loses "=<b>y" behind a second "=". (+1 note: Shift+F1)'
    drawn_is 'p?a=1&c=x=<b>y&d=2#top' 'Argument 2 loses "=<b>y" behind a second "=". (+2 notes: Shift+F1)'
    # A pasted list of addresses, which all count as one.
    drawn_is "$(printf 'https://ex.com/p?a=1\nhttps://ex.com/q?b=2\nhttps://ex.com/r?c=3')" \
        'The input has 3 lines; they count as one address. (+2 notes: Shift+F1)'
    # "b=" looks empty: the note that says why it is kept shows in place of
    # the summary that would seem to contradict it.
    drawn_is 'p?a=1&b=#top' 'Argument 2 is kept: "#top" hides its empty value. (+1 note: Shift+F1)'
    # A right-to-left override in the address is shown, not obeyed: the words
    # around it keep their order.
    input=$(printf 'https://e.example/p?a=1&\xe2\x80\xaeflag')
    drawn_is "$input" 'Argument 2 ("\u202Eflag") has no "=", so it has no path form.'
    [ "$(reason "$input")" = 'Argument 2 ("\u202Eflag") has no "=", so it has no path form.' ] ||
        fail "the filter says '$(reason "$input")'"
    # The design is the smallest the window can be: asked for less, it
    # keeps the design's size, and the line its place.
    xdotool windowsize --sync "$window" 250 200 2>/dev/null || xdotool windowsize "$window" 250 200
    sleep 0.5
    size=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [ "$size" = 491x362 ] || fail "asked for 250x200, the window is $size"
    drawn_is 'https://shop.example/login?next=/cart?id=5&ref=' \
        'Argument 1 loses "?id=5" behind a second "?". (+1 note: Shift+F1)'
    # Made larger, the line at the bottom grows with the window and shows
    # every sentence.
    xdotool windowsize --sync "$window" 1000 700 2>/dev/null || xdotool windowsize "$window" 1000 700
    sleep 0.5
    size=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [ "$size" = 1000x700 ] || fail "asked for 1000x700, the window is $size"
    line_at=966x20+16+678
    drawn_is 'https://shop.example/login?next=/cart?id=5&ref=' \
        'Dropped 1 empty argument; kept 1. Argument 1 loses "?id=5" behind a second "?".'
    if [ -n "$shots" ]; then
        import -window "$window" "$shots/window-status.png"
        # The tooltip with every sentence, over the line at its last place.
        xdotool mousemove --window "$window" 100 688
        sleep 1.5
        local X Y WIDTH HEIGHT SCREEN
        eval "$(xdotool getwindowgeometry --shell "$window")"
        import -window root -crop "$((WIDTH + 200))x$((HEIGHT + 120))+$((X - 20))+$((Y - 40))" +repage \
            "$shots/status-tooltip.png"
    fi
    echo "the status line is drawn as written in $row cases"
}

# beside_orca: the speech test beside a running Orca, a stand-in of that
# name: a user's makes it skip, or fail under CI; one that a run of this test
# left behind makes it fail.
beside_orca() {
    mkdir "$work/bin"
    cp /bin/sleep "$work/bin/orca"
    # beside RUNTIME STATUS LINE [VAR=VALUE...]: beside a stand-in whose runtime
    # folder is RUNTIME, the speech test with VAR=VALUE exits with STATUS, and
    # its output starts with LINE.
    beside() {
        local runtime=$1 status=$2 line=$3 orca out got=0
        shift 3
        env XDG_RUNTIME_DIR="$runtime" "$work/bin/orca" 60 &
        orca=$!
        pids+=("$orca")
        for _ in {1..50}; do [ "$(cat "/proc/$orca/comm")" = orca ] && break; sleep 0.1; done
        out=$(env "$@" bash "$0" speech "$app" "$cli" "$build" "$bus_launcher") || got=$?
        kill "$orca"
        wait "$orca" 2>/dev/null
        [ "$got" = "$status" ] && [[ "$out" == "$line"* ]] ||
            fail "beside an Orca in $runtime, with $*, the speech test exited with $got and said: $out"
        echo "$*: $out"
    }
    beside "/run/user/$(id -u)" 77 "SKIP: an Orca of this user is already running (process " CI=
    beside "/run/user/$(id -u)" 1 "FAIL: an Orca of this user is already running (process " CI=true
    beside "$build/window-reader.left/runtime" 1 "FAIL: an Orca of another run of this test is still running" CI=
}

case $case in
speech | drawn) start_x "$work" ;;
esac
"$case"
