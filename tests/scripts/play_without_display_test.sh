#!/usr/bin/env bash
# play_without_display_test.sh — scripts/play.sh without DISPLAY says so and stops before it
# installs or builds anything.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d /tmp/play_test.XXXXXX)
trap 'rm -rf "${work}"' EXIT
# Stand-ins that record being called.
for tool in cmake apt-get sudo dpkg-query; do
  printf '#!/bin/sh\necho %s >> "%s/called"\n' "${tool}" "${work}" >"${work}/${tool}"
  chmod +x "${work}/${tool}"
done
status=0
err=$(env -u DISPLAY PATH="${work}:${PATH}" bash "${repo}/scripts/play.sh" 2>&1 >/dev/null) || status=$?
failures=0
[ "${status}" -eq 1 ] || { echo "FAIL: exit code ${status}, not 1" >&2; failures=1; }
echo "${err}" | grep -q "no X display (DISPLAY is not set)" || { echo "FAIL: no message: ${err}" >&2; failures=1; }
if [ -e "${work}/called" ]; then
  echo "FAIL: play.sh ran $(tr '\n' ' ' <"${work}/called")before it found there is no display" >&2
  failures=1
fi
[ "${failures}" -eq 0 ] && echo "play: stops at once without a display"
exit "${failures}"
