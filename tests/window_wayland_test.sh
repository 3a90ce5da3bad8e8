#!/usr/bin/env bash
# The window tests once more on Wayland: Weston's headless backend with
# software rendering, the window through Qt's Wayland client. Headless
# Weston has no seat, so the tests drive the window with QTest's in-process
# events, and skip what only a seat provides (the clipboard, drag and drop).
# Qt's Wayland text input follows the seat's keyboard and fails without one,
# so no input method is loaded.
# Usage: window_wayland_test.sh PATH-TO-window_test BUILD-DIR
set -u
tests=$1
build=$2
work=$(mktemp -d "$(realpath "$build")/window-wayland.XXXXXX")
source "$(dirname "$0")/desktop_session.sh"
private_home "$work"

weston --backend=headless-backend.so --use-pixman --socket=morvane-test --idle-time=0 \
    >"$work/weston.log" 2>&1 &
pids=($!)
cleanup() {
    end_session "$work" || status=1
    rm -rf "$work"
    exit "$status"
}
trap 'status=$?; cleanup' EXIT
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/morvane-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/morvane-test" ] || { echo "FAIL: Weston did not start: $(cat "$work/weston.log")"; exit 1; }

# No fallback platform: a window that cannot reach Weston fails the run.
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=morvane-test QT_IM_MODULE=none "$tests"
