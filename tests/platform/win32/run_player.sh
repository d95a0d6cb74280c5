#!/usr/bin/env bash
# Starts the player named by SHOW_PLAYER in the working directory with the given arguments: a
# Windows executable under Wine, a Linux one as it is. The Wine tests start both players through it; Wine's exit code is
# the Windows player's.
set -euo pipefail
player="${SHOW_PLAYER:?the player to start is named by SHOW_PLAYER}"
case "${player}" in
  *.exe) exec wine "${player}" "$@" ;;
  *) exec "${player}" "$@" ;;
esac
