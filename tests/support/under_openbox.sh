#!/usr/bin/env bash
# Runs a test program under the openbox window manager, inside an X server
# already running (xvfb-run -a): a click then reaches the host's window as it
# does on a desktop, where the manager asks the window to take the focus.
#
#   under_openbox.sh <program> [arguments...]
#
# Starts openbox, waits until it manages the screen (it names itself on the
# root window), runs the program and ends openbox again, whatever became of
# the program; its exit code is the program's.
set -u

openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >/dev/null 2>&1 &
manager=$!

managing=0
for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        managing=1
        break
    fi
    sleep 0.05
done

if [ "$managing" -ne 1 ]; then
    echo "openbox did not start managing the screen"
    kill "$manager" 2>/dev/null
    wait "$manager" 2>/dev/null
    exit 1
fi

"$@"
rc=$?

kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit $rc
