#!/usr/bin/env bash
# Rewrites the committed seed corpora that are made, not written: the music files and the
# framed show streams (compiled by showc from the show-text seeds). Run after changing the
# seed maker or the text seeds: bash fuzz/make_seeds.sh [BUILD_DIR, default build-fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
cmake --build "${build}" --target fuzz_make_seeds showc
export ASAN_OPTIONS=detect_leaks=0
"${build}/fuzz/fuzz_make_seeds" music fuzz/corpus/music_decoder
cp fuzz/corpus/music_decoder/*.ogg fuzz/corpus/music_pages/
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
pictures=${work}/pictures
mkdir -p "${pictures}"
# The pictures that the text seeds name, as the show-text target makes them.
convert -size 4x3 gradient:red-blue "PNG32:${pictures}/a.png"
convert -size 4x3 gradient:blue-red "PNG32:${pictures}/b.png"
convert -size 2x2 xc:green "PNG32:${pictures}/c.png"
for text in fuzz/corpus/show_text/*.txt; do
  name=$(basename "${text}" .txt)
  mkdir -p "${work}/${name}"
  "${build}/tools/showc/showc" "${text}" --images "${pictures}" --streams "${work}/${name}"
  "${build}/fuzz/fuzz_make_seeds" frame "${work}/${name}" "fuzz/corpus/show_stream/${name}.bin"
  cp "fuzz/corpus/show_stream/${name}.bin" "fuzz/corpus/show_loader/${name}.bin"
done
# The image target's first byte is the layer count less one; the pictures follow. Only these
# made seeds are replaced: the entries a long fuzz run added (named by their hash) stay.
rm -f fuzz/corpus/image_decode/*_layer.bin fuzz/corpus/image_decode/*_layers.bin
for picture in a c; do
  { printf '\x00'; cat "${pictures}/${picture}.png"; } > "fuzz/corpus/image_decode/${picture}_one_layer.bin"
done
{ printf '\x01'; cat "${pictures}/a.png" "${pictures}/b.png"; } > fuzz/corpus/image_decode/ab_two_layers.bin
