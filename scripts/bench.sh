#!/usr/bin/env bash
# Builds and runs the benchmarks one at a time with their timed bounds judged: run it on an idle
# machine. The test script runs the same benchmarks on a machine it may share, where they only
# report their timings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=ON -DSHOW_SLOW_TESTS=ON
cmake --build build -j "$(nproc)"

# A busy machine makes the timings, and so the verdict, follow the load rather than the code.
read -r load _ </proc/loadavg
if awk -v load="${load}" -v cores="$(nproc)" 'BEGIN { exit !(load > cores / 4) }'; then
  echo "bench: the load average is ${load} on $(nproc) cores; the timed bounds need an idle machine" >&2
fi

export LIBGL_ALWAYS_SOFTWARE=1
export SHOW_BENCH_LIMITS=1
bash scripts/with_display.sh ctest --test-dir build -L bench -j 1 --output-on-failure --no-tests=error
