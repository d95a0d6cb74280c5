#!/usr/bin/env bash
# Tests scripts/render-farm.sh on a Slurm cluster of its own: one node, started in a temporary
# folder (its own slurm.conf, state and spool folders, munge key and socket) inside fresh PID,
# network and host-name namespaces, so that it is reached only on the loopback address, meets no
# other cluster, and every daemon and task ends with the test. It renders a stretch of the show
# at 320x180 as 3 slices, kills one slice's task on purpose (--wait must name that slice and
# write no video), finishes with --resume (only that slice again), and compares the joined
# video's frames and duration with one show-render run of the same stretch.
#
# Not part of scripts/test.sh and .ci/run: besides installing Slurm and munge, it runs the
# renderer's start-up five times (three slices, the slice again, the reference), minutes of
# work that two cores would take many minutes over.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

if [ "${1:-}" != --inside ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "test-farm: run as root: the cluster runs in namespaces of its own" >&2
    exit 1
  fi
  packages=(slurm-wlm munge ffmpeg iproute2)
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "test-farm: installing ${missing[*]}"
    # Debian starts the system's munge and Slurm daemons on install unless told not to; this
    # test wants none but its own.
    guard=""
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      guard=/usr/sbin/policy-rc.d
      printf '#!/bin/sh\nexit 101\n' > "${guard}"
      chmod +x "${guard}"
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
    [ -z "${guard}" ] || rm -f "${guard}"
  fi
  bash scripts/setup.sh
  # The build folder keeps its own settings (tests or not); only the renderer and the music.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build build -j "${JOBS:-$(nproc)}" --target show-render soundtrack_music > /dev/null
  exec unshare --pid --fork --mount-proc --net --uts --kill-child bash "$0" --inside
fi

# ---- inside: PID 1 of a namespace whose processes all end with this script ------------------
ip link set lo up
# glibc's name lookup (AI_ADDRCONFIG, which Slurm asks for) finds no IPv4 at all where 127.0.0.1
# is the only address; a second loopback address makes it look.
ip addr add 127.0.0.2/8 dev lo
hostname farmnode
tmp=$(mktemp -d /tmp/show-farm-test.XXXXXX)
# The node's name is the loopback address, in a hosts file that only this mount namespace sees.
{ cat /etc/hosts; echo "127.0.0.1 farmnode"; } > "${tmp}/hosts"
mount --bind "${tmp}/hosts" /etc/hosts
export SLURM_CONF=${tmp}/slurm/slurm.conf
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=${LP_NUM_THREADS:-4}
daemons=()
# As PID 1 of its namespace this shell would ignore signals it has no handler for.
trap 'exit 143' TERM INT
cleanup() {
  if [ -n "$(squeue -h -o %A 2> /dev/null)" ]; then
    scancel --full $(squeue -h -o %A) 2> /dev/null || true
  fi
  for pid in "${daemons[@]}"; do kill "${pid}" 2> /dev/null || true; done
  for pid in "${daemons[@]}"; do wait "${pid}" 2> /dev/null || true; done
  # The logs of a run that failed stay for a look.
  rm -rf "${repo}/build/test-farm-logs"
  if [ "${passed:-no}" != yes ]; then
    mkdir -p "${repo}/build/test-farm-logs"
    cp -r "${tmp}/slurm" "${tmp}/munge" "${repo}/build/test-farm-logs/" 2> /dev/null || true
    cp -r "${tmp}/work/logs" "${repo}/build/test-farm-logs/farm" 2> /dev/null || true
    cp "${tmp}"/*.out "${tmp}"/*.err "${tmp}"/*.log "${repo}/build/test-farm-logs/" 2> /dev/null || true
    rm -f "${repo}/build/test-farm-logs/munge/munge.key"
    echo "test-farm: the logs are in build/test-farm-logs" >&2
  fi
  rm -rf "${tmp}"
}
trap cleanup EXIT

failures=0
fail() {
  echo "test-farm: FAIL: $*" >&2
  failures=$((failures + 1))
}

# munge: its own key, socket, pid, seed and log files.
mkdir -m 755 "${tmp}/munge"
mungekey --create --keyfile="${tmp}/munge/munge.key"
munged --foreground --force --socket="${tmp}/munge/munge.socket" --key-file="${tmp}/munge/munge.key" \
  --pid-file="${tmp}/munge/munged.pid" --seed-file="${tmp}/munge/munged.seed" \
  --log-file="${tmp}/munge/munged.log" 2> "${tmp}/munge/munged.err" &
daemons+=($!)

# Slurm: one node with three CPUs, on the loopback address only.
mkdir -p "${tmp}/slurm/state" "${tmp}/slurm/spool"
cat > "${SLURM_CONF}" << EOF
ClusterName=showfarm
SlurmctldHost=farmnode(127.0.0.1)
SlurmctldPort=6817
SlurmdPort=6818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=${tmp}/munge/munge.socket
StateSaveLocation=${tmp}/slurm/state
SlurmdSpoolDir=${tmp}/slurm/spool
SlurmctldPidFile=${tmp}/slurm/slurmctld.pid
SlurmdPidFile=${tmp}/slurm/slurmd.pid
SlurmctldLogFile=${tmp}/slurm/slurmctld.log
SlurmdLogFile=${tmp}/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=3600
# The daemons listen on the node's own address (loopback, above), not on every address.
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
NodeName=farmnode NodeAddr=127.0.0.1 CPUs=3 State=UNKNOWN
PartitionName=render Nodes=farmnode Default=YES MaxTime=INFINITE State=UP
EOF
for _ in $(seq 100); do [ -S "${tmp}/munge/munge.socket" ] && break; sleep 0.1; done
slurmctld -D -f "${SLURM_CONF}" > "${tmp}/slurm/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "${SLURM_CONF}" -N farmnode > "${tmp}/slurm/slurmd.out" 2>&1 &
daemons+=($!)
for _ in $(seq 120); do
  [ "$(sinfo -h -n farmnode -o %t 2> /dev/null)" = idle ] && break
  sleep 0.5
done
if [ "$(sinfo -h -n farmnode -o %t 2> /dev/null)" != idle ]; then
  tail -n 20 "${tmp}/slurm/slurmctld.log" "${tmp}/slurm/slurmd.log" "${tmp}/munge/munged.log" >&2 || true
  echo "test-farm: the private cluster did not come up" >&2
  exit 1
fi
echo "test-farm: a one-node Slurm cluster runs in ${tmp}"

renderer=${repo}/build/tools/show_render/show-render
music=${repo}/build/play/music.ogg
stretch=(--from 16 --to 23 --size 320x180 --fps 30)
frames=91  # round(7 beats / 2.3 beats a second * 30)
work=${tmp}/work
video=${tmp}/farm.mp4
farm=(bash "${repo}/scripts/render-farm.sh" --slices 3 --work "${work}" --show-render "${renderer}"
  --music "${music}" --video "${video}" "${stretch[@]}")
segment() { printf '%s/segments/segment_%04d.mp4' "${work}" "$1"; }

# The reference, one run of the same stretch, beside the farm.
start=${SECONDS}
"${renderer}" --video "${tmp}/reference.mp4" --music "${music}" "${stretch[@]}" --quiet \
  > "${tmp}/reference.log" 2>&1 &
reference=$!

# ---- a task killed on purpose ----------------------------------------------------------------
"${farm[@]}" --wait > "${tmp}/first.out" 2> "${tmp}/first.err" &
first=$!
job=""
for _ in $(seq 300); do
  job=$(sed -n 's/^slice 1: frames [0-9]*:[0-9]* -> job \([0-9]*_1\)$/\1/p' "${tmp}/first.out")
  [ -n "${job}" ] && [ "$(squeue -h -j "${job}" -o %T)" = RUNNING ] && break
  sleep 1
done
[ -n "${job}" ] || { cat "${tmp}/first.out" "${tmp}/first.err" >&2; echo "test-farm: the farm submitted no slice 1" >&2; exit 1; }
sleep 5
echo "test-farm: killing slice 1 (job ${job})"
scancel "${job}"
status=0
wait "${first}" || status=$?
[ "${status}" -eq 1 ] || fail "render-farm --wait with a killed slice exited with ${status}, not 1"
grep -q "^render-farm: slice 1 (frames 30:60) failed (CANCELLED); its log: ${work}/logs/slice_1.log$" \
  "${tmp}/first.err" || fail "render-farm did not name the killed slice and its log: $(cat "${tmp}/first.err")"
grep -q -- "--resume" "${tmp}/first.err" || fail "render-farm did not say how to go on"
[ ! -e "${video}" ] || fail "a video was left under the requested name after a slice failed"
[ -f "$(segment 0)" ] && [ -f "$(segment 2)" ] || fail "the slices that ran left no segments"
[ ! -e "$(segment 1)" ] || fail "the killed slice left a segment under its name"
join=$(sed -n 's/^join: job \([0-9]*\) -> .*/\1/p' "${tmp}/first.out")
case "$(squeue -h -t all -j "${join}" -o %T)" in
  CANCELLED | "") ;;
  *) fail "the join job ${join} is $(squeue -h -t all -j "${join}" -o %T), not cancelled" ;;
esac
before=$(stat -c %Y "$(segment 0)" "$(segment 2)")

# ---- --resume: only the missing slice, then the join -------------------------------------
echo "test-farm: --resume"
status=0
"${farm[@]}" --resume --wait > "${tmp}/resume.out" 2> "${tmp}/resume.err" || status=$?
[ "${status}" -eq 0 ] || fail "render-farm --resume --wait exited with ${status}: $(cat "${tmp}/resume.err")"
[ "$(grep -c '^slice ' "${tmp}/resume.out")" = 1 ] && grep -q '^slice 1: frames 30:60 ' "${tmp}/resume.out" ||
  fail "--resume did not submit slice 1 alone: $(cat "${tmp}/resume.out")"
[ "$(stat -c %Y "$(segment 0)" "$(segment 2)")" = "${before}" ] || fail "--resume rendered whole slices again"
echo "test-farm: the farm took $((SECONDS - start)) s with one slice killed and rendered again"

wait "${reference}" || { cat "${tmp}/reference.log" >&2; fail "the reference render failed"; }
echo "test-farm: the reference and the farm took $((SECONDS - start)) s"
[ -f "${video}" ] || { echo "test-farm: no joined video" >&2; exit 1; }

# ---- the joined video against the reference ---------------------------------------------------
probe() { ffprobe -v error "$@"; }
for file in "${video}" "${tmp}/reference.mp4"; do
  count=$(probe -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 "${file}")
  [ "${count}" = "${frames}" ] || fail "$(basename "${file}") has ${count} frames, not ${frames}"
done
# The same picture stream lasts the same; the sound, muxed once over the whole from the same
# moment, as long as the reference's, within one AAC frame (1024 samples).
durations() { probe -show_entries stream=codec_type,duration -of csv=p=0 "$1" | sort | tr '\n' ' '; echo; }
read -r audio_joined video_joined < <(durations "${video}" | sed 's/audio,\([^ ]*\) video,\([^ ]*\) /\1 \2/')
read -r audio_reference video_reference < <(durations "${tmp}/reference.mp4" | sed 's/audio,\([^ ]*\) video,\([^ ]*\) /\1 \2/')
echo "test-farm: video ${video_joined} s joined, ${video_reference} s in one run; sound ${audio_joined} s, ${audio_reference} s"
[ "${video_joined}" = "${video_reference}" ] || fail "the joined pictures last ${video_joined} s, one run's ${video_reference} s"
awk -v a="${audio_joined}" -v b="${audio_reference}" 'BEGIN { d = a - b; exit !(d < 0.0233 && d > -0.0233) }' ||
  fail "the joined sound lasts ${audio_joined} s, one run's ${audio_reference} s"

# Frame by frame: each joined frame is one run's frame of the same number (PSNR against it), and
# in each slice the joined frames are nearer to one run's frames of their own numbers than to the
# frames one before or after, so no slice is shifted by a frame. Two H.264 encodings of the same
# pictures differ by less than neighbouring pictures do (measured over beats 16 to 23: 42 to 49 dB
# against 28 to 46 dB, and by about 2 dB on a slice's average), and the passes' history after each
# seam differs from one run's only where it is longer than the settle run.
psnr() {  # per joined frame: its PSNR against one run's, $1 frames on (1) or back (-1) or the same (0)
  local joined=null reference=null
  if [ "$1" -gt 0 ]; then reference="trim=start_frame=$1,setpts=PTS-STARTPTS"; fi
  if [ "$1" -lt 0 ]; then joined="trim=start_frame=$((-$1)),setpts=PTS-STARTPTS"; fi
  ffmpeg -hide_banner -nostdin -loglevel error -i "${video}" -i "${tmp}/reference.mp4" -lavfi \
    "[0:v]${joined}[a];[1:v]${reference}[b];[a][b]psnr=stats_file=${tmp}/psnr_$1.log" -f null -
  awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { split($i, v, ":"); print (v[2] == "inf") ? 99 : v[2] } }' \
    "${tmp}/psnr_$1.log"
}
psnr 0 > "${tmp}/same.txt"
psnr 1 > "${tmp}/after.txt"
# Past the shorter stream's end the filter repeats its last frame: those rows are left out.
psnr -1 | head -n $((frames - 1)) | sed '1i 0' > "${tmp}/before.txt"  # joined k+1 against one run's k, row k+1
report=$(paste "${tmp}/same.txt" "${tmp}/after.txt" "${tmp}/before.txt" | awk -F '\t' -v frames="${frames}" -v slices=3 '
  { f = NR - 1; n++; s += $1; if (n == 1 || $1 < least) least = $1
    for (k = slices - 1; k > 0 && f < int(k * frames / slices); k--) {}
    own[k] += $1; count[k]++
    # A slice'"'"'s last frame has no frame after it within the slice, its first none before it.
    if (f + 1 < int((k + 1) * frames / slices)) { after[k] += $2; afters[k]++; afterOwn[k] += $1 }
    if (f > int(k * frames / slices)) { before[k] += $3; befores[k]++; beforeOwn[k] += $1 } }
  END { for (k = 0; k < slices; k++) {
          printf "test-farm: slice %d: %.2f dB against its own frames, %.2f against the next, %.2f the one before\n",
                 k, own[k] / count[k], after[k] / afters[k], before[k] / befores[k] > "/dev/stderr"
          if (afterOwn[k] / afters[k] < after[k] / afters[k] + 1 || beforeOwn[k] / befores[k] < before[k] / befores[k] + 1)
            bad = bad sprintf(" slice %d (%.2f dB its own, %.2f the next, %.2f the one before)", k,
                              own[k] / count[k], after[k] / afters[k], before[k] / befores[k]) }
        printf "%d %.2f %.2f%s\n", n, s / n, least, bad }')
read -r compared mean least nearer <<< "${report}"
echo "test-farm: joined against one run: PSNR ${mean} dB on average, ${least} dB at least over ${compared} frames"
[ "${compared}" = "${frames}" ] || fail "compared ${compared} frames, not ${frames}"
awk -v l="${least}" 'BEGIN { exit !(l >= 38) }' || fail "a joined frame is only ${least} dB from one run's"
[ -z "${nearer:-}" ] || fail "joined frames not clearly nearest to one run's of their own numbers:${nearer}"

if [ "${failures}" -ne 0 ]; then
  echo "test-farm: ${failures} failed" >&2
  exit 1
fi
passed=yes
echo "test-farm: passed"
