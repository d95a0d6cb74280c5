#!/usr/bin/env bash
# Without arguments: builds and runs the benchmarks one at a time with their timed bounds judged:
# run it on an idle machine. The test script runs the same benchmarks on a machine it may share,
# where they only report their timings.
#
# With --against REV: the A/B benchmark. Builds show-render of REV in a git worktree under
# build/against/ and of this working tree in build/, renders the same stills with both in turn,
# round after round (the order swapped every round, so a load that drifts charges both alike;
# still by still when REV renders a still a process),
# and prints each pass position's median GPU time for both and their ratio: on a shared machine
# the only figure that holds. Every run's profile stays in the folder it names.
set -euo pipefail
cd "$(dirname "$0")/.."

usage_text() {
  cat <<'USAGE'
usage: scripts/bench.sh                  the benchmarks, their timed bounds judged (an idle machine)
       scripts/bench.sh --against REV [options]
                                        REV and this working tree on the same stills, in turn
options of --against:
  --beats B1,B2,...  the stills (default 17.5,54.5,86.5,107,131,163,195,231: one in each
                     scene the show plays, two in the first two)
  --size WxH         render size (default 1280x720)
  --settle N         untimed frames before each still (default 1)
  --rounds N         runs of each build (default 3, 1 to 100)
  --show FILE.txt    both render this show text (and its title cards) instead of their built-in
                     shows: a change of the show data then does not count as the code's
  --jobs N           build jobs (default: the number of cores)
USAGE
}

usage() {
  echo "bench: $1" >&2
  usage_text >&2
  exit 2
}

is_count() { [[ "$1" =~ ^[0-9]+$ ]]; }

against=""
beats="17.5,54.5,86.5,107,131,163,195,231"
size="1280x720"
settle=1
rounds=3
show=""
jobs="$(nproc)"
abOptions=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help)
      usage_text
      exit 0
      ;;
    --against | --beats | --size | --settle | --rounds | --show | --jobs)
      [ $# -ge 2 ] && [ -n "$2" ] || usage "$1 needs a value"
      case "$1" in
        --against) against="$2" ;;
        --beats) beats="$2" ;;
        --size) size="$2" ;;
        --settle) settle="$2" ;;
        --rounds) rounds="$2" ;;
        --show) show="$2" ;;
        --jobs) jobs="$2" ;;
      esac
      [ "$1" = --against ] || abOptions=1
      shift 2
      ;;
    *) usage "unknown argument '$1'" ;;
  esac
done

number='[0-9]+(\.[0-9]+)?'
if [ -z "${against}" ]; then
  [ "${abOptions}" = 0 ] || usage "--beats, --size, --settle, --rounds, --show and --jobs go with --against REV"
else
  [[ "${beats}" =~ ^${number}(,${number})*$ ]] || usage "--beats takes beats separated by commas (17.5,54.5), not '${beats}'"
  [[ "${size}" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || usage "--size takes WxH (1280x720), not '${size}'"
  is_count "${settle}" || usage "--settle takes a whole number, not '${settle}'"
  { is_count "${rounds}" && [ "${rounds}" -ge 1 ] && [ "${rounds}" -le 100 ]; } ||
    usage "--rounds takes a whole number from 1 to 100, not '${rounds}'"
  { is_count "${jobs}" && [ "${jobs}" -ge 1 ]; } || usage "--jobs takes a whole number from 1, not '${jobs}'"
  if [ -n "${show}" ]; then
    [ -f "${show}" ] && [ -r "${show}" ] || { echo "bench: --show ${show}: no such readable file" >&2; exit 1; }
    show="$(realpath "${show}")"
  fi
  sha="$(git rev-parse --verify --quiet "${against}^{commit}")" ||
    { echo "bench: '${against}' is not a revision of this repository" >&2; exit 1; }
fi

bash scripts/setup.sh

if [ -z "${against}" ]; then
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
  exit 0
fi

# The A/B benchmark from here on.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
fi
short="$(git rev-parse --short=12 "${sha}")"
thisLabel="$(git rev-parse --short=12 HEAD)"
[ -z "$(git status --porcelain --untracked-files=no)" ] || thisLabel="${thisLabel}+"
root="$(pwd)"
place="${root}/build/against/${short}"

buildShowRender() {  # source folder, build folder; the logs go into the build folder
  mkdir -p "$2"
  if [ ! -f "$2/CMakeCache.txt" ]; then
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=OFF >"$2/bench-configure.log" 2>&1 ||
      { cat "$2/bench-configure.log" >&2; echo "bench: configuring $1 failed" >&2; exit 1; }
  fi
  cmake --build "$2" -j "${jobs}" --target show-render >"$2/bench-build.log" 2>&1 ||
    { tail -40 "$2/bench-build.log" >&2; echo "bench: building show-render in $2 failed (log: $2/bench-build.log)" >&2; exit 1; }
}

mkdir -p "${place}" build
if [ ! -e "${place}/src/.git" ]; then
  git worktree prune
  git worktree add --force --detach "${place}/src" "${sha}" >/dev/null
elif [ "$(git -C "${place}/src" rev-parse HEAD)" != "${sha}" ]; then
  git -C "${place}/src" checkout --quiet --detach "${sha}"
fi
echo "bench: building show-render of ${short} in ${place}/build and of this tree in build" >&2
buildShowRender "${place}/src" "${place}/build"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=ON -DSHOW_SLOW_TESTS=ON >/dev/null
fi
buildShowRender "${root}" "${root}/build"
againstBinary="${place}/build/tools/show_render/show-render"
thisBinary="${root}/build/tools/show_render/show-render"

runs="${place}/runs-$(date +%Y%m%d-%H%M%S)"
mkdir -p "${runs}"
showArgs=()
[ -z "${show}" ] || showArgs=(--show "${show}")
# The player's renderer compiles with its optimisation on; the test environment turns it off.
unset GALLIVM_PERF

# Whether a show-render takes lists of beats; one from before them renders a still a process.
takesBeatLists() {  # binary
  local usage
  usage="$("$1" --help 2>&1 || true)"
  [[ "${usage}" == *"B1,B2"* ]]
}

# Renders the stills given (one beat, or a list for a show-render that takes lists) and appends
# their rows to the profile.
renderStills() {  # binary, profile to append to, folder for the pictures, beats
  local binary="$1" profile="$2" pictures="$3" list="$4" part="$3/part.csv"
  mkdir -p "${pictures}"
  if [[ "${list}" == *,* ]]; then
    "${binary}" --beats "${list}" --settle "${settle}" --size "${size}" --out "${pictures}" \
      --profile "${part}" --quiet "${showArgs[@]}" >>"${profile%.csv}.log" 2>&1 || return 1
  else
    "${binary}" --beat "${list}" --settle "${settle}" --size "${size}" --out "${pictures}/${list}.png" \
      --profile "${part}" --quiet "${showArgs[@]}" >>"${profile%.csv}.log" 2>&1 || return 1
  fi
  if [ -s "${profile}" ]; then tail -n +2 "${part}" >>"${profile}"; else cat "${part}" >"${profile}"; fi
}

# Both sides render every still in turn, the order swapped every round. When one side renders a
# still a process, the other does too and the turns go still by still: a whole round of the slow
# side takes minutes, and a load that changes within them would otherwise charge one side only.
stepBeats=("${beats}")
if ! takesBeatLists "${againstBinary}" || ! takesBeatLists "${thisBinary}"; then
  IFS=, read -r -a stepBeats <<<"${beats}"
fi
echo "bench: ${short} against this tree (${thisLabel}): stills at ${beats}, ${size}, settle ${settle}," \
  "${rounds} rounds, LP_NUM_THREADS=${LP_NUM_THREADS:-unset}, ${#stepBeats[@]} turns a round; profiles in ${runs}" >&2
againstProfiles=() thisProfiles=()
for ((round = 1; round <= rounds; ++round)); do
  order=(against this)
  [ $((round % 2)) = 1 ] || order=(this against)
  declare -A spent=([against]=0 [this]=0)
  for step in "${stepBeats[@]}"; do
    for side in "${order[@]}"; do
      start=${SECONDS}
      profile="${runs}/${side}-${round}.csv"
      if [ "${side}" = against ]; then
        renderStills "${againstBinary}" "${profile}" "${runs}/pictures-${side}" "${step}" ||
          { echo "bench: show-render of ${short} failed (log: ${profile%.csv}.log)" >&2; exit 1; }
      else
        renderStills "${thisBinary}" "${profile}" "${runs}/pictures-${side}" "${step}" ||
          { echo "bench: show-render of this tree failed (log: ${profile%.csv}.log)" >&2; exit 1; }
      fi
      spent[${side}]=$((spent[${side}] + SECONDS - start))
    done
  done
  againstProfiles+=("${runs}/against-${round}.csv")
  thisProfiles+=("${runs}/this-${round}.csv")
  echo "bench: round ${round} of ${rounds}: ${short} in ${spent[against]} s, this tree in ${spent[this]} s" >&2
done

python3 scripts/bench_table.py --against-label "${short}" --this-label "${thisLabel}" \
  --against "${againstProfiles[@]}" --this "${thisProfiles[@]}" | tee "${runs}/table.txt"
