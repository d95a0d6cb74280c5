#!/usr/bin/env bash
# Runs a command with an X display: the current one if there is one, otherwise a private
# Xvfb at 1280x720x24 that is stopped when the command ends.
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with_display: no X display and no Xvfb installed (run scripts/setup.sh)" >&2
  exit 1
fi

# Xvfb picks a free display number itself and writes it to the pipe once it listens: lock
# files alone miss a number taken by a server elsewhere in a shared network namespace.
work=$(mktemp -d /tmp/with_display.XXXXXX)
log="${work}/xvfb.log"
mkfifo "${work}/displayfd"
xvfb_pid=
cleanup() {
  if [ -n "${xvfb_pid}" ]; then
    kill "${xvfb_pid}" 2>/dev/null || true
    wait "${xvfb_pid}" 2>/dev/null || true
  fi
  rm -rf "${work}"
}
trap cleanup EXIT
# Without -noreset the server resets whenever its last client leaves and drops a client that is
# connecting meanwhile: with tests starting and ending all the time, one now and then found "the
# X display could not be opened".
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset +extension GLX 3>"${work}/displayfd" >"${log}" 2>&1 &
xvfb_pid=$!
number=
if ! read -r -t 30 number <"${work}/displayfd" || [ -z "${number}" ]; then
  echo "with_display: Xvfb did not start; its log:" >&2
  cat "${log}" >&2
  exit 1
fi
export DISPLAY=":${number}"

# Our server, not another one that answers at the same number, must be the one listening:
# the socket of the display is one of our server's own file descriptors.
own_server() {
  kill -0 "${xvfb_pid}" 2>/dev/null || return 1
  local path="/tmp/.X11-unix/X${number}" inode
  for inode in $(awk -v p="${path}" '$NF == p || $NF == "@" p { print $7 }' /proc/net/unix); do
    if ls -l "/proc/${xvfb_pid}/fd" 2>/dev/null | grep -q "socket:\[${inode}\]"; then
      return 0
    fi
  done
  return 1
}
if ! own_server || ! xdpyinfo >/dev/null 2>&1; then
  echo "with_display: the Xvfb started for ${DISPLAY} is not the server answering there; its log:" >&2
  cat "${log}" >&2
  exit 1
fi

status=0
"$@" || status=$?
if ! own_server; then
  echo "with_display: the private Xvfb on ${DISPLAY} (pid ${xvfb_pid}) ended while the command ran; its log:" >&2
  cat "${log}" >&2
  [ "${status}" -ne 0 ] || status=1
fi
exit "${status}"
