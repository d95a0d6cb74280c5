#!/usr/bin/env bash
# bench_against_test.sh — scripts/bench.sh --against refuses bad arguments before it installs,
# checks out or builds anything, and its table gives each position's median over the runs of
# each build and their ratio.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d /tmp/bench_against_test.XXXXXX)
trap 'rm -rf "${work}"' EXIT
# Stand-ins that record being called: nothing may be installed or built for a refused call.
for tool in cmake apt-get sudo dpkg-query ctest; do
  printf '#!/bin/sh\necho %s >> "%s/called"\n' "${tool}" "${work}" >"${work}/${tool}"
  chmod +x "${work}/${tool}"
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=1; }

# arguments | exit code | words of the message
cases=(
  "--against|2|--against needs a value"
  "--against 2cbb7b3 --bogus|2|unknown argument '--bogus'"
  "--rounds 2|2|go with --against REV"
  "--against HEAD --rounds 0|2|--rounds takes a whole number from 1 to 100"
  "--against HEAD --rounds x|2|--rounds takes a whole number from 1 to 100"
  "--against HEAD --beats 17.5,,54|2|--beats takes beats separated by commas"
  "--against HEAD --size 1280|2|--size takes WxH"
  "--against HEAD --settle -1|2|--settle takes a whole number"
  "--against HEAD --jobs 0|2|--jobs takes a whole number from 1"
  "--against HEAD --show ${work}/missing.txt|1|--show ${work}/missing.txt: no such readable file"
  "--against no-such-revision-here|1|'no-such-revision-here' is not a revision of this repository"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r args code words <<<"${entry}"
  status=0
  # shellcheck disable=SC2086
  err=$(PATH="${work}:${PATH}" bash "${repo}/scripts/bench.sh" ${args} 2>&1 >/dev/null) || status=$?
  [ "${status}" -eq "${code}" ] || fail "bench.sh ${args}: exit code ${status}, not ${code}"
  grep -qF -- "${words}" <<<"${err}" || fail "bench.sh ${args}: no '${words}' in: ${err}"
  if [ -e "${work}/called" ]; then
    fail "bench.sh ${args} ran $(tr '\n' ' ' <"${work}/called")before refusing"
    rm -f "${work}/called"
  fi
done
status=0
PATH="${work}:${PATH}" bash "${repo}/scripts/bench.sh" --help >"${work}/help" 2>&1 || status=$?
[ "${status}" -eq 0 ] && grep -q -- "--against REV" "${work}/help" || fail "--help: exit code ${status}"

# Two stills; three runs of the reference build, two of this one. At beat 17.5 the frame's
# medians are 200 and 100; at 54.5 400 and 300: ratios 0.50 and 0.75, means 300 and 200.
profile() {  # file, then beat:pass:ms triples
  local file="$1"
  shift
  echo "frame,beat,pass,gpu_ms,host_ms" >"${file}"
  local frame=0 triple beat pass ms
  for triple in "$@"; do
    IFS=: read -r beat pass ms <<<"${triple}"
    echo "${frame},${beat},${pass},${ms},${ms}" >>"${file}"
  done
}
profile "${work}/a1.csv" 17.5:frame:100 17.5:second/2:60 17.5:scene/1:10 17.5:scene/11:30 54.5:frame:400 54.5:second/2:80
profile "${work}/a2.csv" 17.5:frame:300 17.5:second/2:20 17.5:scene/1:10 17.5:scene/11:30 54.5:frame:500 54.5:second/2:80
profile "${work}/a3.csv" 17.5:frame:200 17.5:second/2:40 17.5:scene/1:10 17.5:scene/11:30 54.5:frame:100 54.5:second/2:80
profile "${work}/b1.csv" 17.5:frame:90 17.5:second/2:10 17.5:scene/1:5 17.5:scene/11:15 54.5:frame:250 54.5:second/2:40 54.5:scene/9:7
profile "${work}/b2.csv" 17.5:frame:110 17.5:second/2:30 17.5:scene/1:5 17.5:scene/11:15 54.5:frame:350 54.5:second/2:40 54.5:scene/9:7
status=0
python3 "${repo}/scripts/bench_table.py" --against-label old --this-label new \
  --against "${work}"/a{1,2,3}.csv --this "${work}"/b{1,2}.csv >"${work}/table" 2>&1 || status=$?
[ "${status}" -eq 0 ] || fail "the table of good profiles: exit code ${status}: $(cat "${work}/table")"
row() { grep -E "^$1 " "${work}/table" | tr -s ' ' || true; }
[ "$(row frame)" = "frame 300.0 200.0 0.67" ] || fail "frame row: '$(row frame)'"
[ "$(row second/2)" = "second/2 60.0 30.0 0.50" ] || fail "second/2 row: '$(row second/2)'"
# scene/1 is in only one still of each: no mean over the stills, no ratio.
[ "$(row scene/1)" = "scene/1 - - -" ] || fail "scene/1 row: '$(row scene/1)'"
[ "$(row scene/9)" = "scene/9 - - -" ] || fail "scene/9 row: '$(row scene/9)'"
still() { grep -E "^ +$1 " "${work}/table" | tr -s ' ' || true; }
# Whole frame, G-buffer, lighting (in no profile) and the post chain (scene/1 to scene/11 added).
[ "$(still 17.5)" = " 17.5 200.0 / 100.0 0.50 40.0 / 20.0 0.50 - / - - 40.0 / 20.0 0.50 " ] ||
  fail "still 17.5: '$(still 17.5)'"
[ "$(still 54.5)" = " 54.5 400.0 / 300.0 0.75 80.0 / 40.0 0.50 - / - - - / 7.0 - " ] ||
  fail "still 54.5: '$(still 54.5)'"

# Profiles that are not profiles, or share no still, are refused naming the file.
printf 'frame,beat,pass,gpu_ms,host_ms\n0,17.5,frame,fast,1\n' >"${work}/bad.csv"
printf 'a,b\n' >"${work}/foreign.csv"
profile "${work}/elsewhere.csv" 99:frame:1
for entry in "bad.csv|bad.csv:2: beat '17.5' or time 'fast' is not a number" \
  "foreign.csv|foreign.csv: not a show-render profile" \
  "elsewhere.csv|the two builds share no still" "absent.csv|absent.csv: No such file"; do
  IFS='|' read -r file words <<<"${entry}"
  status=0
  err=$(python3 "${repo}/scripts/bench_table.py" --against "${work}/a1.csv" --this "${work}/${file}" 2>&1) ||
    status=$?
  [ "${status}" -eq 1 ] || fail "table with ${file}: exit code ${status}, not 1"
  grep -qF -- "${words}" <<<"${err}" || fail "table with ${file}: no '${words}' in: ${err}"
done
[ "${failures}" -eq 0 ] && echo "bench --against: refusals and the table hold"
exit "${failures}"
