#!/usr/bin/env bash
# Runs a command on the X display of the caller (xvfb-run's) with a window manager on it, as a
# desktop would have: openbox places, focuses and activates windows and publishes the work area.
# The window manager is stopped when the command ends; the command's exit status is kept.
set -uo pipefail
# An X11 session, whatever session the caller sits in: programs choose their route from these.
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
openbox --sm-disable >/tmp/tessaro-openbox.$$.log 2>&1 &
wm=$!
# The window manager is up once it has announced itself on the root window (bounded wait).
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
