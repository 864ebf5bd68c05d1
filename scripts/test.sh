#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Tests that need a display run on an Xvfb server
# that this script starts (xvfb-run), with openbox as its window manager; the others use Qt's
# offscreen platform. -noreset keeps the server's state (monitor layout) between clients. The suite
# runs on a session bus of its own (dbus-run-session), which ends with it; tests that put services
# on a bus, such as a fake desktop portal, start a private one of their own instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TESSARO_BUILD:-$root/build}
"$root/scripts/setup.sh"
start=$(date +%s)
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
    dbus-run-session -- "$root/scripts/desktop-session.sh" \
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@" || status=$?
echo "[test] suite finished in $(( $(date +%s) - start )) s"
exit $status
