#!/usr/bin/env bash
# Sets up, builds and plays the show full-screen on the current X display. Escape quits.
set -euo pipefail
cd "$(dirname "$0")/.."

# Before the build, which takes a while: without a display there is nothing to play on.
if [ -z "${DISPLAY:-}" ]; then
  echo "play: cannot show a window: no X display (DISPLAY is not set)." >&2
  echo "play: run it from a desktop session, or give it a virtual one: scripts/with_display.sh scripts/play.sh" >&2
  exit 1
fi

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=OFF
cmake --build build -j "$(nproc)" --target show show-render

# The player reads music.ogg from its working directory.
cd build/play
exec ../player/show
