#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its Wine tests need on top of scripts/setup.sh: the
# mingw-w64 cross compiler, 32-bit Wine with Mesa's 32-bit software renderer, PulseAudio (a
# private server with a null sink is the wave-out tests' sound device; Wine's PulseAudio driver
# needs the 32-bit client library), and the Debian source packages of libogg and libvorbis
# (Debian builds them for Linux only), unpacked into the given folder for the cross build to
# compile. Safe to run again: it only does what is missing.
# Usage: bash scripts/setup-windows.sh SOURCE_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."

sources="${1:?usage: setup-windows.sh SOURCE_FOLDER}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# 32-bit Wine and the 32-bit Mesa it draws with are i386 packages: Debian installs them only once
# the i386 architecture is added to dpkg, which then also fetches the i386 package lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup-windows: adding Debian's i386 architecture to dpkg, for 32-bit Wine and its 32-bit Mesa"
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  "${sudo_cmd[@]}" apt-get update -qq
fi

packages=(
  g++-mingw-w64-i686-posix
  wine wine32:i386
  libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
  libpulse0:i386 pulseaudio pulseaudio-utils
)
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-windows: installing ${missing[*]} (the cross compiler, 32-bit Wine, its software renderer, and PulseAudio for the wave-out tests)"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Ogg and Vorbis libraries as Debian ships them on Linux, patches applied: their source
# packages, fetched with a source list of our own so that the machine's apt setup is unchanged.
mkdir -p "${sources}"
sources=$(cd "${sources}" && pwd)
needed=()
for p in libogg libvorbis; do
  compgen -G "${sources}/${p}-[0-9]*/" >/dev/null || needed+=("$p")
done
if [ ${#needed[@]} -gt 0 ]; then
  echo "setup-windows: fetching the Debian source packages ${needed[*]} into ${sources}"
  apt_dir="${sources}/.apt"
  mkdir -p "${apt_dir}/lists/partial"
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME}")
  echo "deb-src http://deb.debian.org/debian ${suite} main" >"${apt_dir}/sources.list"
  apt_private=(-o "Dir::Etc::SourceList=${apt_dir}/sources.list" -o "Dir::Etc::SourceParts=${apt_dir}/none"
    -o "Dir::State::Lists=${apt_dir}/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root")
  apt-get "${apt_private[@]}" update -qq
  (cd "${sources}" && apt-get "${apt_private[@]}" source -qq "${needed[@]}")
fi
