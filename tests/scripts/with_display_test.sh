#!/usr/bin/env bash
# with_display_test.sh — scripts/with_display.sh starts its own Xvfb on a display number that
# is free even where another server holds one without a lock file, runs the command there,
# and fails when its own server goes away under the command.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/with_display.sh"
unset DISPLAY
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Another server that our file system does not show, as one in another mount namespace that
# shares our network namespace looks: no lock file and no socket file, only the abstract
# socket. It sits at the lowest number the files show as free, where a free number is first
# looked for. Its screen is 320x200.
work=$(mktemp -d /tmp/with_display_test.XXXXXX)
other_pid=
trap 'if [ -n "${other_pid}" ]; then kill ${other_pid} 2>/dev/null || true; wait ${other_pid} 2>/dev/null || true; fi; rm -rf "${work}"' EXIT
in_use() { [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] || grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix; }
other_number=0
for _ in $(seq 1 20); do
  while in_use "${other_number}"; do other_number=$((other_number + 1)); done
  Xvfb ":${other_number}" -nolock -screen 0 320x200x24 -nolisten tcp >"${work}/other.log" 2>&1 &
  other_pid=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X${other_number}" ] && break
    sleep 0.1
  done
  if kill -0 "${other_pid}" 2>/dev/null && [ -e "/tmp/.X11-unix/X${other_number}" ]; then break; fi
  other_pid=
  other_number=$((other_number + 1))  # taken meanwhile by someone else
done
[ -n "${other_pid}" ] || { echo "FAIL: no other server could be started" >&2; exit 1; }
rm -f "/tmp/.X11-unix/X${other_number}"
DISPLAY=":${other_number}" xdpyinfo >/dev/null 2>&1 || fail "the other server does not answer on its abstract socket"

# The command runs on a display that is not the other server's, and on a 1280x720 screen.
out=$(bash "${script}" bash -c 'echo "${DISPLAY}"; xdpyinfo | grep dimensions') || fail "with_display failed: ${out}"
display=$(echo "${out}" | head -1)
[ "${display}" != ":${other_number}" ] || fail "with_display took :${other_number}, which the other server holds"
echo "${out}" | grep -q "1280x720 pixels" || fail "the command did not see with_display's own 1280x720 screen: ${out}"

# The other server going away while the command runs does not touch the command's display.
out=$(bash "${script}" bash -c "kill ${other_pid}; sleep 0.5; xdpyinfo >/dev/null && echo still-there" 2>&1) ||
  fail "with_display failed when another server ended: ${out}"
[ "${out}" = "still-there" ] || fail "the display went away with the other server: ${out}"
wait "${other_pid}" 2>/dev/null || true

# The command's exit code comes back.
status=0
bash "${script}" bash -c 'exit 7' || status=$?
[ "${status}" -eq 7 ] || fail "exit code ${status} instead of the command's 7"

# Its own server ending under the command is a failure that says so, even when the command
# itself reports success. The server is with_display's child, so the command's sibling; the
# command waits until it has really ended (a zombie, as nobody reaps it yet), which on a busy
# machine can take longer than any fixed pause.
status=0
err=$(bash "${script}" bash -c 'x=$(pgrep -P ${PPID} -x Xvfb); kill ${x}
  for _ in $(seq 300); do [ "$(cut -d" " -f3 /proc/${x}/stat 2>/dev/null)" = Z ] && break; sleep 0.1; done
  exit 0' 2>&1) || status=$?
[ "${status}" -ne 0 ] || fail "with_display passed although its Xvfb ended under the command"
echo "${err}" | grep -q "ended while the command ran" || fail "no message about the ended server: ${err}"

[ "${failures}" -eq 0 ] && echo "with_display: all cases hold"
exit $((failures > 0))
