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
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
server=$!
manager=
trap 'kill $manager "$server" 2>/dev/null; wait 2>/dev/null; rm -f "$numberFile"' EXIT INT TERM

# wait_for NAME PID CONDITION...: waits up to 30 s for the condition to hold,
# as long as the process lives.
wait_for() {
    name=$1 pid=$2
    shift 2
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "with-display.sh: $name did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
}

# Xvfb writes the display number once it accepts connections.
wait_for Xvfb "$server" test -s "$numberFile"

DISPLAY=":$(head -n 1 "$numberFile")"
export DISPLAY

openbox --sm-disable >/dev/null 2>&1 &
manager=$!

# Ready once the manager has announced itself and created the atoms JUCE
# looks up without creating them when it opens the display: openbox
# announces itself before it has created all of them.
managing() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || return 1
    atoms=$(xlsatoms 2>/dev/null) || return 1
    for name in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
                _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
        printf '%s\n' "$atoms" | awk -v name="$name" '$2 == name { found = 1 } END { exit ! found }' || return 1
    done
}
wait_for openbox "$manager" managing

"$@"
