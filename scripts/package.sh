#!/usr/bin/env bash
# Builds the Debian package of the player and its tools with CPack:
# build-package/fullqz-show_<version>_<arch>.deb, to be installed with
#   sudo apt-get install ./build-package/fullqz-show_*.deb
# which brings the libraries it needs. Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}
# Installed under /usr as Debian's own programs are; stripped when packed (CPACK_STRIP_FILES).
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-package -j "${jobs}"
rm -f build-package/fullqz-show_*.deb
(cd build-package && cpack -G DEB > cpack.log 2>&1) || { cat build-package/cpack.log >&2; exit 1; }
package=$(ls build-package/fullqz-show_*.deb)
dpkg-deb --info "${package}" | sed -n 's/^ \(Package\|Version\|Depends\|Recommends\):/package: \1:/p'
echo "${package}"
