#!/usr/bin/env bash
# Installs every Debian package the player, its tools and its tests need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang-format
  clang libclang-rt-dev
  libsdl2-dev libx11-dev libxfixes-dev libstb-dev libfreetype-dev libfontconfig-dev zlib1g-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils libegl-dev libegl-mesa0
  ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  libvorbis-dev libogg-dev
  fonts-liberation fontconfig
  xvfb xauth x11-utils xdotool imagemagick
  glslang-tools sound-theme-freedesktop time python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
