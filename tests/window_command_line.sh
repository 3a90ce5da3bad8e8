#!/usr/bin/env bash
# The window's command line, with no display at all: --help and --version
# answer on the terminal, and an answer that cannot be written is an error;
# every other option and any argument is a usage error (status 2, a message
# on standard error, nothing on standard output); an address points to
# morvane-cli; every option the help lists works and is in the manual page.
# Without a display it can reach, the window says so and how to get one.
# Usage: window_command_line.sh PATH-TO-morvane MANUAL-PAGE-SOURCE VERSION
set -u
app=$1
manual=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# run ARGUMENT...: the program without a display, in the environment that
# $with adds; sets $status, $out, $err.
with=()
run() {
    # A window that opened anyway (with a platform of its own) is stopped.
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "${with[@]}" \
        "$app" "$@" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

# Each row: the expected status, what the message must hold, then the
# arguments; status 0 reads standard output, for a pattern; 2 standard error,
# whose first line is the message, the program named in front, and whose last
# line points to the help, as GNU tools word them.
try="Try 'morvane --help' for more information."
while IFS='|' read -r expected message arguments; do
    case $expected in "" | "#"*) continue ;; esac
    eval "set -- $arguments"
    run "$@"
    what="morvane $arguments"
    [ "$status" = "$expected" ] || { fail "$what: status $status, not $expected: $out$err"; continue; }
    if [ "$expected" = 0 ]; then
        grep -Eq -- "$message" <<<"$out" || fail "$what says: $out"
        [ -z "$err" ] || fail "$what writes to standard error: $err"
    else
        [ "$(head -n 1 <<<"$err")" = "morvane: $message" ] && [ "$(tail -n 1 <<<"$err")" = "$try" ] ||
            fail "$what says: $err"
        [ -z "$out" ] || fail "$what writes to standard output: $out"
    fi
done <<ROWS
# What the program answers; a long option may be shortened, and the first
# option that answers is the one that counts.
0|^Usage: .*morvane|--help
0|^Usage: .*morvane|-h
0|^Usage: .*morvane|--he
0|^Usage: .*morvane|-hx
0|^Usage: .*morvane|--help --bogus
0|^morvane $version\$|--version
0|^morvane $version\$|--v
0|^morvane $version\$|'page?a=1' --version
# Options it does not know, Qt's own among them, as typed; a letter alone.
2|unrecognized option '--help-all'|--help-all
2|unrecognized option '--bogus'|--bogus
2|unrecognized option '--bogus=1'|--bogus=1
2|unrecognized option '--bogus'|--bogus --help
2|unrecognized option '--bogus'|'page?a=1' --bogus
2|invalid option -- 'x'|-x
2|invalid option -- 'p'|-platform offscreen
2|invalid option -- 's'|-style=fusion
2|option '--version' doesn't allow an argument|--version=2
2|option '--version' doesn't allow an argument|--vers=2
2|option '--=1' is ambiguous; possibilities: '--help' '--version'|--=1
# Any argument, an address above all, is one the window does not take.
2|the window takes no arguments, and so no address ('page?a=1&b=').|'page?a=1&b='
2|the window takes no arguments, and so no address ('page?a=1&b=').|-- 'page?a=1&b='
2|the window takes no arguments, and so no address ('-').|-
2|the window takes no arguments, and so no address ('p?a=1').|'p?a=1' 'q?b=2'
ROWS

# An answer that cannot be written is an error, as in the filter's.
for option in --help --version; do
    for target in full closed; do
        if [ "$target" = full ]; then
            "$app" "$option" >/dev/full 2>"$work/err"
            status=$? expected='No space left on device'
        else
            "$app" "$option" >&- 2>"$work/err"
            status=$? expected='Bad file descriptor'
        fi
        err=$(cat "$work/err")
        [ "$status" = 2 ] && [ "$err" = "morvane: write error: $expected" ] ||
            fail "morvane $option, output $target: status $status: $err"
    done
done

# Without a display it can reach, the window gives one message (Qt's own
# are held back): that there is none, why, how to get one, and that the
# filter needs none; then status 2.
# An X display that no server holds (by socket, abstract socket or lock),
# far above those that xvfb-run and desktops take.
free=4517
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ] ||
    grep -q "@/tmp/.X11-unix/X$free\$" /proc/net/unix 2>/dev/null; do
    free=$((free + 1))
done
mkdir -m 700 "$work/runtime"
while IFS='|' read -r environment reason arguments; do
    case $environment in "#"*) continue ;; esac
    eval "set -- $arguments"
    read -ra with <<<"XDG_RUNTIME_DIR=$work/runtime $environment"
    run "$@"
    what="${environment:+$environment }morvane $arguments"
    message="morvane: there is no display to show the window on ($reason).
Run it in a desktop session, or under a virtual X server: xvfb-run -a morvane
morvane-cli converts addresses without a display."
    [ "$status" = 2 ] && [ "$err" = "$message" ] && [ -z "$out" ] ||
        fail "$what: status $status, says: $out$err"
done <<ROWS
# The environment|the reason given|the arguments
|DISPLAY is not set|
|DISPLAY is not set|--
DISPLAY=:$free|the X display ':$free' cannot be reached|
QT_QPA_PLATFORM=xcb DISPLAY=:$free|the X display ':$free' cannot be reached|
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=gone|the Wayland display 'gone' cannot be reached|
QT_QPA_PLATFORM=wayland|WAYLAND_DISPLAY is not set|
# A Wayland session's start falls back on X.
XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=gone|the Wayland display 'gone' cannot be reached; DISPLAY is not set|
ROWS
with=()

# Every option the help lists (as "-h, --help  text") works, and the manual
# page, where "-" is written "\-", lists it too.
run --help
options=$(sed -n 's/^  \(-[^ ]*\(, -[^ ]*\)*\)  .*/\1/p' <<<"$out" | tr -d ',' | tr ' ' '\n')
[ -n "$options" ] || fail "no option in the help: $out"
for option in $options; do
    run "$option"
    [ "$status" = 0 ] && [ -n "$out" ] || fail "$option, listed in the help: status $status, $out$err"
    grep -qF -- "${option//-/\\-}" "$manual" || fail "the manual page does not list $option"
done
[ "$failed" = 0 ] && echo "command line: $(tr '\n' ' ' <<<"$options")answer; other options and arguments, a failed write and no display give status 2"
exit "$failed"
