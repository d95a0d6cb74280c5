#!/usr/bin/env bash
# Sets up, builds and runs every test headless: a normal build with every test (the slow
# run through the whole show included), then an AddressSanitizer + UBSan build of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

# SHOW_TESTS explicitly: scripts/play.sh leaves it off in the same build folder's cache.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=ON
cmake --build build -j "${jobs}"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSHOW_SANITIZE=ON -DSHOW_TESTS=ON
cmake --build build-asan -j "${jobs}"

# Mesa's software rasteriser stands in for a GPU; objects live until the process ends by
# design, so leak reports would only list what the player deliberately keeps.
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
# A run that finds no tests is a failure, not a pass.
bash scripts/with_display.sh ctest --test-dir build -j "${jobs}" --output-on-failure --no-tests=error || status=1
bash scripts/with_display.sh ctest --test-dir build-asan -j "${jobs}" --output-on-failure --no-tests=error \
  -LE 'slow|bench' || status=1
exit ${status}
