#!/usr/bin/env bash
# Starts the game: in a window when there is a display, else headless.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "==> Starting the game on display ${WAYLAND_DISPLAY:-$DISPLAY}"
  exec "$build/app/inkbridge"
fi
echo "==> Starting the game headless: no display found (set DISPLAY to play in a window)"
"$build/app/inkbridge" --headless --frames 600 --screenshot "$build/last-frame.png"
echo "Inkbridge ran 600 frames headless; the last one is $build/last-frame.png"
