#!/bin/sh
# Runs a command on a virtual X display of its own (Xvfb) with a small window
# manager (openbox), for the tests that open real windows. Xvfb chooses a
# free display number itself, so several of these can run side by side
# (ctest -j). JUCE's windows expect the window manager's atoms to exist: a
# plug-in window opened on a bare X server fails with BadAtom.
#
#   tools/with-display.sh COMMAND [ARGS...]
set -eu

numberFile=$(mktemp)
pids=
started=
trap 'kill $pids $started 2>/dev/null; wait 2>/dev/null; rm -f "$numberFile"' EXIT INT TERM

# wait_for PID CONDITION...: waits up to 30 s for the condition to hold, as
# long as the process lives; fails otherwise.
wait_for() {
    pid=$1
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
            return 1
        fi
        sleep 0.05
    done
}

# start NAME CONDITION...: runs launch_NAME in the background until the
# condition holds. On a loaded machine (ctest -j, validators beside a build)
# a server now and then dies while starting or never gets ready, and a fresh
# one usually does; so one that fails is ended, and waited for so that the
# next does not meet its leftovers, and started again, three times at most.
start() {
    name=$1
    shift
    attempt=1
    while :; do
        "launch_$name" &
        started=$!
        if wait_for "$started" "$@"; then
            pids="$pids $started"
            started=
            return 0
        fi
        kill "$started" 2>/dev/null || true
        wait "$started" 2>/dev/null || true
        started=
        if [ "$attempt" -ge 3 ]; then
            echo "with-display.sh: $name did not start" >&2
            exit 1
        fi
        echo "with-display.sh: $name did not start, trying again" >&2
        attempt=$((attempt + 1))
    done
}

# Xvfb writes the display number once it accepts connections.
launch_Xvfb() {
    : >"$numberFile"
    exec Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$numberFile" 2>/dev/null
}
start Xvfb test -s "$numberFile"

DISPLAY=":$(head -n 1 "$numberFile")"
export DISPLAY

launch_openbox() {
    exec openbox --sm-disable >/dev/null 2>&1
}

# Ready once the manager has announced itself with a window that still exists
# (one ended half-started leaves its announcement on the root window) and has
# created the atoms JUCE looks up without creating them when it opens the
# display: openbox announces itself before it has created all of them.
managing() {
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    case $check in
        *"window id # "*) xprop -id "${check##*"window id # "}" >/dev/null 2>&1 || return 1 ;;
        *) return 1 ;;
    esac
    atoms=$(xlsatoms 2>/dev/null) || return 1
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
                _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
        printf '%s\n' "$atoms" | awk -v name="$atom" '$2 == name { found = 1 } END { exit ! found }' || return 1
    done
}
start openbox managing

"$@"
