#!/usr/bin/env bash
# Builds the 32-bit Windows player (scripts/build-windows.sh) and runs its tests under 32-bit
# Wine on a private Xvfb with Mesa's software renderer: the ctest label "wine", in a Linux build
# of its own (build-windows/linux), which also builds the Linux player that the loading screen
# is compared with. Not part of scripts/test.sh: the Windows toolchain, Wine and the cross build
# take longer than the rest of the test run allows.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-windows.sh --tests
cmake -S . -B build-windows/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=ON \
  -DSHOW_WINDOWS_DIST="$(pwd)/build-windows/dist" \
  -DSHOW_WINDOWS_PLATFORM_TESTS="$(pwd)/build-windows/show/platform_tests.exe" >/dev/null
cmake --build build-windows/linux -j "${SHOW_JOBS:-$(nproc)}" --target wine_player_tests show
export LIBGL_ALWAYS_SOFTWARE=1
bash scripts/with_display.sh ctest --test-dir build-windows/linux -L wine --output-on-failure --no-tests=error
