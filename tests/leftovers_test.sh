#!/usr/bin/env bash
# The test command's check for processes that the tests left running
# (scripts/leftovers.sh): it names and ends one that a tree's test left, even
# one that ignores SIGTERM, leaves alone one of another tree, and passes when
# there is none.
# Usage: leftovers_test.sh PATH-TO-leftovers.sh
set -u
check=$1
work=$(mktemp -d)
pids=()
trap 'kill -KILL "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
mkdir -p "$work/build/tests/tmp" "$work/other/tests/tmp"

# start VAR=VALUE: a process that ignores SIGTERM with VAR=VALUE in its environment; sets $pid. It
# lasts until it is killed, and it is started once it is sleep, with the variable set and SIGTERM
# ignored, however long that takes.
start() {
    env "$1" bash -c 'trap "" TERM; exec sleep infinity' &
    pid=$!
    pids+=("$pid")
    # Its end is the check's to report, not the shell's.
    disown "$pid"
    until [ "$(cat "/proc/$pid/comm")" = sleep ]; do sleep 0.05; done
}
running() { [ -d "/proc/$1" ] && ! [[ "$(ps -o stat= -p "$1")" == Z* ]]; }

start TMPDIR="$work/build/tests/tmp"
by_tmpdir=$pid
start HOME="$work/build/tests/window-reader.x/home"
by_home=$pid
start TMPDIR="$work/other/tests/tmp"
other=$pid

status=0
out=$(bash "$check" "$work/build") || status=$?
[ "$status" = 1 ] || fail "with two processes left, the check exited with $status: $out"
for pid in "$by_tmpdir" "$by_home"; do
    grep -qE "^ *$pid " <<<"$out" || fail "the check did not name process $pid: $out"
    ! running "$pid" || fail "the check left process $pid running"
done
running "$other" || fail "the check ended a process of another tree"
echo "$out"

status=0
out=$(bash "$check" "$work/build") || status=$?
[ "$status" = 0 ] && [ -z "$out" ] || fail "with nothing left, the check exited with $status: $out"
echo "with nothing left: silent, status 0"
