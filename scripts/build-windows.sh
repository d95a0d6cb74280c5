#!/usr/bin/env bash
# Builds the 32-bit Windows player from a Linux checkout: build-windows/dist/show.exe with its
# soundtrack music.ogg beside it, statically linked so that it imports only system DLLs.
#   1. the Linux build-time tools (title cards, show compiler, soundtrack) in build-windows/host;
#   2. libogg and libvorbis from their Debian source packages, cross-built into build-windows/prefix;
#   3. the player, cross-built with cmake/i686-w64-mingw32.cmake in build-windows/show.
# With --tests, also GoogleTest from Debian's source and the Windows tests (platform_tests.exe).
set -euo pipefail
with_tests=OFF
if [ "${1:-}" = "--tests" ]; then
  with_tests=ON
fi
cd "$(dirname "$0")/.."
root=$(pwd)
out="${root}/build-windows"
prefix="${out}/prefix"
toolchain="${root}/cmake/i686-w64-mingw32.cmake"
jobs="${SHOW_JOBS:-$(nproc)}"  # SHOW_JOBS caps the build jobs on a shared machine

bash scripts/setup.sh
bash scripts/setup-windows.sh "${out}/sources"

echo "build-windows: the Linux build-time tools"
cmake -S . -B "${out}/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=OFF >/dev/null
cmake --build "${out}/host" -j "${jobs}" --target title_cards showc soundtrack_music

# Each library is rebuilt only when its source package changed.
cross_library() {
  local name=$1 source=$2
  shift 2
  local stamp="${prefix}/.${name}-built"
  if [ -f "${stamp}" ] && [ "$(cat "${stamp}")" = "${source}" ]; then
    return
  fi
  echo "build-windows: ${name} for 32-bit Windows, from ${source}"
  cmake -S "${source}" -B "${out}/deps/${name}" -DCMAKE_TOOLCHAIN_FILE="${toolchain}" \
    -DSHOW_WINDOWS_PREFIX="${prefix}" -DCMAKE_INSTALL_PREFIX="${prefix}" -DCMAKE_PREFIX_PATH="${prefix}" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF "$@" >/dev/null
  cmake --build "${out}/deps/${name}" -j "${jobs}"
  cmake --install "${out}/deps/${name}" >/dev/null
  echo "${source}" >"${stamp}"
}
mkdir -p "${prefix}/include"
cross_library ogg "$(ls -d "${out}"/sources/libogg-[0-9]*/ | head -1)"
cross_library vorbis "$(ls -d "${out}"/sources/libvorbis-[0-9]*/ | head -1)"
if [ "${with_tests}" = ON ]; then
  # Debian ships GoogleTest's source with libgtest-dev; Windows has no pthreads to give it.
  cross_library gtest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON
fi
# stb_image is header-only: the same header as the Linux build, seen through the target's prefix.
mkdir -p "${prefix}/include/stb"
cp /usr/include/stb/stb_image.h "${prefix}/include/stb/"

echo "build-windows: the player for 32-bit Windows"
cmake -S . -B "${out}/show" -DCMAKE_TOOLCHAIN_FILE="${toolchain}" -DSHOW_WINDOWS_PREFIX="${prefix}" \
  -DSHOW_HOST_TOOLS="${out}/host" -DCMAKE_BUILD_TYPE=Release -DSHOW_TESTS="${with_tests}" >/dev/null
cmake --build "${out}/show" -j "${jobs}" --target show
if [ "${with_tests}" = ON ]; then
  cmake --build "${out}/show" -j "${jobs}" --target platform_tests wave_out_tests
fi

mkdir -p "${out}/dist"
cp "${out}/show/player/show.exe" "${out}/dist/show.exe"
i686-w64-mingw32-strip "${out}/dist/show.exe"
cp "${out}/host/play/music.ogg" "${out}/dist/music.ogg"

# Only the system's own DLLs may be imported: anything else would have to be shipped beside it.
system_dlls='^(kernel32|user32|gdi32|opengl32|glu32|winmm|msvcrt|advapi32|shell32|ole32)\.dll$'
imports=$(i686-w64-mingw32-objdump -p "${out}/dist/show.exe" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
foreign=$(echo "${imports}" | grep -Ev "${system_dlls}" || true)
if [ -n "${foreign}" ]; then
  echo "build-windows: show.exe imports DLLs that are not part of Windows: ${foreign}" >&2
  exit 1
fi
echo "build-windows: ${out}/dist/show.exe, $(stat -c %s "${out}/dist/show.exe") bytes, imports:" $(echo "${imports}")
