#!/usr/bin/env bash
# Sets up, builds and runs every test headless: a normal build with every test (the slow
# run through the whole show included), then an AddressSanitizer + UBSan build of the tests,
# then every fuzz target for a few seconds from its seeds, so that a regression is seen.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase says how long it took, and the last line sums them up: the run must stay within
# 30 minutes on a machine with two cores.
phases=()
phase_start=${SECONDS}
phase_done() {
  phases+=("$1 $((SECONDS - phase_start)) s")
  echo "test: $1 took $((SECONDS - phase_start)) s"
  phase_start=${SECONDS}
}

bash scripts/setup.sh
jobs=$(nproc)
phase_done setup

# SHOW_TESTS explicitly: scripts/play.sh leaves it off in the same build folder's cache.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=ON -DSHOW_SLOW_TESTS=ON
cmake --build build -j "${jobs}"
phase_done "normal build"

# The sanitizer run leaves out the slow tests and the benchmarks, so they are not built there;
# the tools only the build runs (title cards, soundtrack) are the normal tree's.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSHOW_SANITIZE=ON -DSHOW_TESTS=ON -DSHOW_SLOW_TESTS=OFF \
  -DSHOW_BUILD_TIME_TOOLS="$(pwd)/build"
cmake --build build-asan -j "${jobs}"
phase_done "sanitizer build"

# Mesa's software rasteriser stands in for a GPU. What the player keeps until it exits stays
# reachable through its globals, so a leak reported is one of ours; the leaks of system
# libraries are suppressed by library. The leak checker of this toolchain misreads the dynamic
# thread-local blocks of libraries loaded at run time (Mesa's) and crashes on them, so it does
# not track them (intercept_tls_get_addr=0); static thread-local storage is still scanned.
export LIBGL_ALWAYS_SOFTWARE=1
# Most test pictures are a few thousand pixels drawn by programs thousands of lines long, and
# each test process compiles its programs anew: the software renderer's code optimisation then
# costs far more than it saves (a ring test of the space scene: 60 s on two cores with it, 10 s
# without), while a whole show rendered takes as long either way.
export GALLIVM_PERF=nopt
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:abort_on_error=0:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
# A run that finds no tests is a failure, not a pass. The two runs through the whole show (each
# on a display of its own) last as long as the music however little of the machine they get,
# so they take two places beside the cores' worth of other tests. The profile of whole frames at
# the show's size (label profile) is left to scripts/bench.sh.
bash scripts/with_display.sh ctest --test-dir build -j "$((jobs + 2))" --output-on-failure --no-tests=error \
  -LE profile || status=1
phase_done "normal tests"
bash scripts/with_display.sh ctest --test-dir build-asan -j "${jobs}" --output-on-failure --no-tests=error \
  -LE 'slow|bench' || status=1
phase_done "sanitizer tests"
# Each target briefly, on a fixed seed so that a run's verdict is the code's and not the luck of
# the draw: a regression of what these inputs reach fails every time. scripts/fuzz.sh with a
# longer time and a new seed is the real search.
FUZZ_SEED="${FUZZ_SEED:-1}" bash scripts/fuzz.sh "${SHOW_FUZZ_SECONDS:-15}" || status=1
phase_done "fuzzing"
echo "test: ${SECONDS} s in all ($(IFS=,; echo "${phases[*]}" | sed 's/,/, /g'))"
exit ${status}
