#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and tries it as a new user would, in a fresh
# Debian root made by mmdebstrap from Debian's own packages: apt-get installs it with what it
# depends on, `show-render --beat 17 --out x.png` runs from the PATH without a display, a short
# video takes its music from the installed copy, and purging the package leaves none of its
# files behind. Not part of scripts/test.sh and .ci/run: the fresh root downloads and unpacks a
# few hundred megabytes of packages, and the still takes the renderer's whole start-up.
set -euo pipefail
cd "$(dirname "$0")/.."

for p in mmdebstrap ffmpeg imagemagick; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: run as root: the fresh root is entered with chroot" >&2
  exit 1
fi

package=$(bash scripts/package.sh | tail -n 1)
name=$(dpkg-deb --field "${package}" Package)
version=$(dpkg-deb --field "${package}" Version)
echo "test-package: ${package}"

work=$(mktemp -d /var/tmp/show-package-test.XXXXXX)
root=${work}/root
cleanup() {
  # The mounts live in a namespace of their own and are gone with it; only files remain.
  rm -rf --one-file-system "${work}"
}
trap cleanup EXIT

# Debian's packages from the host's own sources, so that the root gets the libraries the
# package was built against.
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && sources+=("$f")
done
echo "test-package: making a fresh Debian root in ${root}"
mmdebstrap --quiet --variant=apt --include=ca-certificates bookworm "${root}" "${sources[@]}" \
  > "${work}/mmdebstrap.log" 2>&1 || { tail -n 30 "${work}/mmdebstrap.log" >&2; exit 1; }

# Runs a command in the fresh root with /proc and /dev of its own mount namespace: when the
# command ends, nothing stays mounted.
in_root() {
  unshare --mount --fork sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
      exec chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/root LANG=C.UTF-8 "$@"' \
    in_root "${root}" "$@"
}

failures=0
fail() {
  echo "test-package: FAIL: $*" >&2
  failures=$((failures + 1))
}

cp "${package}" "${root}/tmp/"
echo "test-package: apt-get install ./$(basename "${package}")"
in_root sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends /tmp/$(basename "${package}")" > "${work}/install.log" 2>&1 ||
  { tail -n 30 "${work}/install.log" >&2; exit 1; }
in_root dpkg-query -L "${name}" | sort > "${work}/files.txt"

for program in show show-render show-preview showc showdump; do
  [ "$(in_root sh -c "command -v ${program}")" = "/usr/bin/${program}" ] || fail "${program} is not on the PATH"
  answer=$(in_root "${program}" --version 2>&1) || fail "${program} --version failed"
  [ "${answer}" = "${program} ${version}" ] || fail "${program} --version said '${answer}'"
done

# As the user would run it: from the PATH, in a folder of their own, without a display.
echo "test-package: show-render --beat 17 --out x.png (one still at 1280x720, minutes on a CPU)"
mkdir -p "${root}/tmp/user"
start=${SECONDS}
if in_root sh -c 'cd /tmp/user && show-render --beat 17 --out x.png --quiet' > "${work}/still.log" 2>&1; then
  echo "test-package: the still took $((SECONDS - start)) s; a copy is build-package/test-still.png"
  cp "${root}/tmp/user/x.png" build-package/test-still.png
  read -r width height mean deviation < <(identify -format '%w %h %[fx:mean] %[fx:standard_deviation]\n' \
    "${root}/tmp/user/x.png")
  [ "${width}x${height}" = "1280x720" ] || fail "x.png is ${width}x${height}, not 1280x720"
  # Node 1, the showroom at dawn: neither black nor flat.
  awk -v m="${mean}" -v d="${deviation}" 'BEGIN { exit !(m > 0.05 && d > 0.02) }' ||
    fail "x.png looks empty (mean ${mean}, deviation ${deviation})"
else
  cat "${work}/still.log" >&2
  fail "show-render --beat 17 --out x.png failed"
fi

# Videos need ffmpeg, which the package recommends; the still above ran without it.
echo "test-package: apt-get install ffmpeg (recommended) for a one-beat video with the installed music"
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ffmpeg" \
  > "${work}/ffmpeg.log" 2>&1 || { tail -n 30 "${work}/ffmpeg.log" >&2; exit 1; }
# The folder has no music.ogg: the video's soundtrack is the installed one.
if in_root sh -c 'cd /tmp/user && show-render --video v.mp4 --to 1 --size 320x180 --settle 1 --default-probe --quiet' \
  > "${work}/video.log" 2>&1; then
  audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,duration -of csv=p=0 \
    "${root}/tmp/user/v.mp4")
  case "${audio}" in
    aac,0.4*) ;;
    *) fail "the video's sound is '${audio}', not one beat of AAC" ;;
  esac
else
  cat "${work}/video.log" >&2
  fail "show-render --video from a folder without music.ogg failed"
fi

echo "test-package: apt-get purge ${name}"
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ${name}" > "${work}/purge.log" 2>&1 ||
  { cat "${work}/purge.log" >&2; fail "apt-get purge failed"; }
in_root dpkg-query -W "${name}" > /dev/null 2>&1 && fail "dpkg still knows ${name} after the purge"
while read -r path; do
  # Folders such as /usr/bin belong to other packages too; only the package's files must go.
  if [ -e "${root}${path}" ] && [ ! -d "${root}${path}" ]; then fail "${path} is left after the purge"; fi
  if [ -d "${root}${path}" ] && { [ "${path#/usr/share/fullqz-show}" != "${path}" ] ||
    [ "${path#/usr/share/doc/fullqz-show}" != "${path}" ]; }; then
    fail "${path} is left after the purge"
  fi
done < "${work}/files.txt"

if [ "${failures}" -ne 0 ]; then
  echo "test-package: ${failures} failed" >&2
  exit 1
fi
echo "test-package: installed, ran from the PATH and purged cleanly"
