#!/usr/bin/env bash
# Sets up and builds Tessaro, then starts it on the current desktop session.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TESSARO_BUILD:-$root/build}
"$root/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "[launch] no desktop session found (DISPLAY and WAYLAND_DISPLAY are unset);" >&2
    echo "[launch] run this from a graphical session, or try: xvfb-run -a $0" >&2
    exit 1
fi
exec "$build/bin/tessaro" "$@"
