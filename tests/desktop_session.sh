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

# processes_of WORK: the ids of the processes whose runtime folder is WORK's,
# that is, every program started after private_home WORK and whatever those
# started in turn. Read with the shell's own builtins, so that no program it
# starts for the search is found.
processes_of() {
    local entry variable
    for entry in /proc/[0-9]*; do
        [ "${entry#/proc/}" = "$$" ] || [ "${entry#/proc/}" = "$BASHPID" ] && continue
        {
            while IFS= read -r -d '' variable; do
                if [ "$variable" = "XDG_RUNTIME_DIR=$1/runtime" ]; then
                    echo "${entry#/proc/}"
                    break
                fi
            done <"$entry/environ"
        } 2>/dev/null
    done
}

# end_session WORK: ends the processes in `pids`, the last started first, then
# every other process of WORK's (processes_of): those that leave their parent,
# as speech-dispatcher and its synthesizer do, the buses' services, and Orca,
# which ignores SIGTERM; each by its id. Returns 1, naming them, when some
# outlive SIGKILL.
end_session() {
    local i left
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    left=$(processes_of "$1")
    # shellcheck disable=SC2086 # one id a word
    [ -z "$left" ] || kill $left 2>/dev/null
    for _ in {1..20}; do
        left=$(processes_of "$1")
        [ -z "$left" ] && break
        sleep 0.1
    done
    # shellcheck disable=SC2086
    [ -z "$left" ] || kill -KILL $left 2>/dev/null
    for _ in {1..20}; do
        left=$(processes_of "$1")
        [ -z "$left" ] && break
        sleep 0.1
    done
    wait 2>/dev/null
    [ -z "$left" ] && return 0
    echo "FAIL: still running after the test:"
    # shellcheck disable=SC2086
    ps -o pid=,args= -p "$(echo $left | tr ' ' ,)"
    return 1
}

# The scripts end their processes in an EXIT trap; a signal exits through it too.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
