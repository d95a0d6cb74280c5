#!/usr/bin/env bash
# Runs a command with a private PulseAudio server of its own whose only sink is a null sink:
# a sound device that consumes at real time by the server's clock, without sound hardware.
# Wine's winepulse driver finds it through PULSE_SERVER. The server's files live in a fresh
# temporary folder, removed when the server ends with the command.
# Usage: with_pulse_sink.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if ! command -v pulseaudio >/dev/null; then
  echo "with_pulse_sink: pulseaudio is not installed (bash scripts/setup-windows.sh installs it)" >&2
  exit 1
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/show_pulse.XXXXXX")
socket="${home}/native"
server_pid=
finish() {
  if [ -n "${server_pid}" ]; then
    kill "${server_pid}" 2>/dev/null || true
    wait "${server_pid}" 2>/dev/null || true
  fi
  rm -rf "${home}"
}
trap finish EXIT
mkdir -p "${home}/runtime"
chmod 700 "${home}/runtime"
# The server's own settings and cookie in the private folder; no default.pa, no D-Bus, no
# exit when idle.
HOME="${home}" XDG_RUNTIME_DIR="${home}/runtime" XDG_CONFIG_HOME="${home}/config" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --log-target=file:"${home}/server.log" \
  -L "module-native-protocol-unix socket=${socket} auth-anonymous=1" \
  -L "module-null-sink sink_name=show_null rate=44100 channels=2" &
server_pid=$!
export PULSE_SERVER="unix:${socket}"
for _ in $(seq 1 200); do
  if HOME="${home}" pactl info >/dev/null 2>&1; then
    break
  fi
  if ! kill -0 "${server_pid}" 2>/dev/null; then
    echo "with_pulse_sink: the PulseAudio server did not start:" >&2
    cat "${home}/server.log" >&2 || true
    exit 1
  fi
  sleep 0.05
done
HOME="${home}" pactl list short sinks | grep -q show_null || {
  echo "with_pulse_sink: the PulseAudio server has no null sink" >&2
  exit 1
}

"$@"
