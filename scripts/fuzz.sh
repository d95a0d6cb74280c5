#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan, UBSan with float-cast-overflow) in
# build-fuzz and runs each for the given number of seconds (default 60), one after another,
# from the committed seeds in fuzz/corpus/<target>, as many at once as there are cores (each
# fuzzer uses one). New inputs go to build-fuzz/corpus/<target>
# and findings to build-fuzz/findings/; any finding fails the run. FUZZ_SEED fixes libFuzzer's
# seed (0, the default, picks a new one each run); FUZZ_RUNS ends each target after that many
# executions if its time has not run out first (default: no such end); FUZZ_NICE runs the
# targets at that niceness (default 0), for a long run on a shared machine.
#   bash scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ "${FUZZ_NICE:-0}" =~ ^[0-9]+$ ]]; then
  echo "fuzz: FUZZ_NICE must be a niceness from 0 to 19, not '${FUZZ_NICE}'" >&2
  exit 2
fi
if [ -n "${FUZZ_RUNS:-}" ] && ! [[ "${FUZZ_RUNS}" =~ ^[0-9]+$ ]]; then
  echo "fuzz: FUZZ_RUNS must be a whole number of executions, not '${FUZZ_RUNS}'" >&2
  exit 2
fi
if ! [[ "${seconds}" =~ ^[0-9]+$ ]] || [ "${seconds}" -lt 1 ]; then
  echo "usage: bash scripts/fuzz.sh [seconds per target, default 60]" >&2
  exit 2
fi

bash scripts/setup.sh
jobs=$(nproc)
if [ "${jobs}" -gt 8 ]; then jobs=8; fi
build=build-fuzz
mkdir -p "${build}"
CC=clang CXX=clang++ cmake -S . -B "${build}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_FUZZ=ON -DSHOW_TESTS=OFF \
  > "${build}/configure.log" 2>&1 || { cat "${build}/configure.log"; exit 1; }
cmake --build "${build}" -j "${jobs}" --target fuzzers

# Leaks count as findings (those of system libraries in the sanitizer run's list aside); a
# refused allocation is the code's own business.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=(music_decoder music_pages image_decode show_loader show_text show_stream)
passed=0
failed=0
mkdir -p "${build}/findings" "${build}/logs"
rm -f "${build}"/logs/*.status
# Runs one target; its exit status goes to logs/<target>.status.
fuzz_one() {
  local target=$1 corpus="${build}/corpus/$1" log="${build}/logs/$1.log" status=0
  mkdir -p "${corpus}"
  nice -n "${FUZZ_NICE:-0}" "${build}/fuzz/${target}_fuzz" -max_total_time="${seconds}" -runs="${FUZZ_RUNS:--1}" \
    -seed="${FUZZ_SEED:-0}" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="${build}/findings/${target}-" "${corpus}" "fuzz/corpus/${target}" > "${log}" 2>&1 || status=$?
  echo "${status}" > "${build}/logs/${target}.status"
}
running=0
for target in "${targets[@]}"; do
  if [ "${running}" -ge "${jobs}" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "${target}" &
  running=$((running + 1))
done
wait
for target in "${targets[@]}"; do
  log="${build}/logs/${target}.log"
  status=$(cat "${build}/logs/${target}.status" 2>/dev/null || echo 1)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "${log}" | grep -o '[0-9]*$' || true)
  coverage=$(grep -E '^#[0-9]+' "${log}" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1 || true)
  if [ "${status}" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz: ${target}: ${runs:-?} runs, ${coverage:-no coverage line}, no finding"
  else
    failed=$((failed + 1))
    echo "fuzz: ${target}: FINDING (exit ${status}) after ${runs:-?} runs; the input is in ${build}/findings/, the report:"
    grep -E 'ERROR|SUMMARY|round trip|runtime error|Test unit written' "${log}" | head -20 || true
    echo "  whole log: ${log}"
  fi
done
echo "fuzz: ${passed} passed, ${failed} failed"
[ "${failed}" -eq 0 ]
