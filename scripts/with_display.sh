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

number=90
while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
  number=$((number + 1))
done
Xvfb ":${number}" -screen 0 1280x720x24 -nolisten tcp +extension GLX >/tmp/xvfb-${number}.log 2>&1 &
xvfb_pid=$!
trap 'kill ${xvfb_pid} 2>/dev/null || true; wait ${xvfb_pid} 2>/dev/null || true' EXIT
export DISPLAY=":${number}"
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
if ! xdpyinfo >/dev/null 2>&1; then
  echo "with_display: Xvfb did not start; see /tmp/xvfb-${number}.log" >&2
  exit 1
fi
"$@"
