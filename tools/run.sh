#!/usr/bin/env bash
# Starts the game: in a window when there is a display, else headless.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/app/inkbridge"
fi
echo "No display found: running headless for 600 frames (set DISPLAY to play in a window)."
exec "$build/app/inkbridge" --headless --frames 600 --screenshot "$build/last-frame.png"
