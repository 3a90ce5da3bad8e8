# Sourced by the scripts that run the window on a real display server: a
# private home and runtime folder, so that nothing of the user's desktop
# reaches the window, and an X server with a window manager.
# The sourcing script keeps the processes it starts in the array `pids` and
# defines `fail MESSAGE`.

# private_home WORK: HOME and the XDG folders inside WORK, and no display,
# platform, scale or accessibility settings from the caller's session.
private_home() {
    export HOME=$1/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
    export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$1/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR QT_FONT_DPI QT_ACCESSIBILITY
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
}

# start_x WORK: Xvfb on a free display and openbox on it, their logs in WORK;
# exports DISPLAY.
start_x() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
    [ -s "$1/display" ] || fail "Xvfb did not start: $(cat "$1/xvfb.log")"
    export DISPLAY=":$(cat "$1/display")"
    openbox --sm-disable >"$1/openbox.log" 2>&1 &
    pids+=($!)
    sleep 0.5
}
