#!/usr/bin/env bash
# Renders the show's video on a Slurm cluster: a job array of N tasks, each running
# `show-render --frames A:B` into a numbered segment of a shared work folder, and a join job
# that depends on the whole array (afterok) and joins the segments with ffmpeg's concat
# demuxer and stream copy, muxing the music once over the joined video.
#
#   scripts/render-farm.sh --slices N [farm options] --video OUT.mp4 [show-render options]
#
# Farm options:
#   --slices N          tasks of the job array (1 to the range's frame count)
#   --wait              wait for the jobs and report the result (exit 0 only with OUT whole)
#   --resume            submit only the slices whose segment is missing, and the join again
#   --work DIR          the shared work folder (default OUT.farm); every node must see it
#   --show-render PATH  the renderer the nodes run (default: on the PATH, else this checkout's build)
#   --sbatch OPTION     one more option for every sbatch call (--partition=P, --time=T), repeatable
#   --help              print this help and exit
# Every other option goes to show-render as it is (--from, --to, --fps, --size, --settle,
# --show, --images, --music, --default-probe, --test-pattern). The cluster is the one the Slurm
# commands reach (SLURM_CONF).
#
# A segment is written under a temporary name and renamed when whole, so a segment under its
# name is a whole one; the join writes OUT under a temporary name too and renames it only after
# it has counted the joined frames, so nothing is left under OUT unless it is whole.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
me=render-farm

say() { echo "${me}: $*" >&2; }
die() {
  say "$*"
  exit "${2:-1}"
}
# The header above, to standard error with exit code 2 for a refused command line, or to
# standard output with 0 when asked.
usage() {
  local status=${1:-2}
  if [ "${status}" -eq 0 ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  else
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  fi
  exit "${status}"
}

slices="" wait=false resume=false work="" renderer="" video="" music=""
sbatch_options=() render_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --slices) [ $# -ge 2 ] || usage; slices=$2; shift 2 ;;
    --wait) wait=true; shift ;;
    --resume) resume=true; shift ;;
    --work) [ $# -ge 2 ] || usage; work=$2; shift 2 ;;
    --show-render) [ $# -ge 2 ] || usage; renderer=$2; shift 2 ;;
    --sbatch) [ $# -ge 2 ] || usage; sbatch_options+=("$2"); shift 2 ;;
    --video) [ $# -ge 2 ] || usage; video=$2; shift 2 ;;
    --music) [ $# -ge 2 ] || usage; music=$2; shift 2 ;;
    --quiet) shift ;;  # the tasks are always quiet: their logs would fill with progress lines
    --out | --beat | --beats | --contact-sheet | --frames | --repeat | --profile | --list | --stats)
      say "$1 does not go with a farm render: the farm renders one video, sliced by frames"
      usage ;;
    --help | -h) usage 0 ;;
    *) render_options+=("$1"); shift ;;
  esac
done
[ -n "${video}" ] || { say "--video OUT.mp4 is needed"; usage; }
case "${slices}" in
  '' | *[!0-9]* | 0*) say "--slices takes a whole number of tasks from 1, not '${slices}'"; usage ;;
esac
case "${video}" in
  *.mp4) ;;
  *) die "--video ${video}: the farm writes an MP4 file (OUT.mp4)" 2 ;;
esac

for command in sbatch squeue scancel; do
  command -v "${command}" > /dev/null || die "${command} is not installed: the farm runs on Slurm (apt-get install slurm-client)"
done
command -v ffmpeg > /dev/null || die "ffmpeg is not installed: the join needs it (apt-get install ffmpeg)"

absolute() { case "$1" in /*) echo "$1" ;; *) echo "$(pwd)/$1" ;; esac; }
video=$(absolute "${video}")
[ -d "$(dirname "${video}")" ] || die "cannot write ${video}: its folder does not exist"
work=$(absolute "${work:-${video}.farm}")

if [ -z "${renderer}" ]; then
  renderer=$(command -v show-render || true)
  [ -n "${renderer}" ] || renderer=${repo}/build/tools/show_render/show-render
fi
renderer=$(absolute "${renderer}")
[ -x "${renderer}" ] || die "no show-render at ${renderer} (build it, install the package, or give --show-render PATH)"

# Every task and the join read the same soundtrack: the one show-render itself would take.
if [ -z "${music}" ]; then
  for candidate in "$(pwd)/music.ogg" "$(dirname "$(dirname "${renderer}")")/share/fullqz-show/music.ogg" \
    "${repo}/build/play/music.ogg"; do
    if [ -f "${candidate}" ]; then music=${candidate}; break; fi
  done
  [ -n "${music}" ] || die "no music.ogg here or installed beside ${renderer}: give --music FILE"
fi
music=$(absolute "${music}")
[ -r "${music}" ] || die "cannot read the music ${music}"

# The range as one render would have it: its frame count and its beats.
list=$("${renderer}" "${render_options[@]}" --video "${video}" --list 2>&1 > /dev/null) ||
  die "show-render refused the options: ${list}" 2
range=$(echo "${list}" | sed -n 's/^show-render: a range of \([0-9]*\) frames from beat \([^ ]*\) to beat \([^ ]*\) at \([^ ]*\) fps$/\1 \2 \3 \4/p')
[ -n "${range}" ] || die "show-render did not say what range it renders: ${list}"
read -r frames from to fps <<< "${range}"
[ "${slices}" -le "${frames}" ] || die "--slices ${slices} is more than the range's ${frames} frames" 2

plan=${work}/plan.sh
request=$(printf '%q ' "${renderer}" "${render_options[@]}" --music "${music}" --slices "${slices}" --video "${video}")

# ---- the plan: which frames each slice renders, written once and kept for --resume ----------
if ${resume}; then
  [ -f "${plan}" ] || die "nothing to resume in ${work}: no earlier submission left its plan there"
  # shellcheck source=/dev/null
  source "${plan}"
  [ "${planned_request}" = "${request}" ] ||
    die "--resume with other options than the earlier submission's; it was: ${planned_request}" 2
else
  if [ -e "${plan}" ]; then
    die "${work} holds an earlier submission: add --resume to finish it, or remove the folder" 2
  fi
  mkdir -p "${work}/segments" "${work}/logs"
  {
    echo "# The farm render's plan, read by its tasks, its join and --resume."
    echo "planned_request=$(printf '%q' "${request}")"
    echo "renderer=$(printf '%q' "${renderer}")"
    echo "render_options=($(printf '%q ' "${render_options[@]}"))"
    echo "music=$(printf '%q' "${music}")"
    echo "video=$(printf '%q' "${video}")"
    echo "work=$(printf '%q' "${work}")"
    echo "frames=${frames} from=${from} to=${to} fps=${fps} slices=${slices}"
    echo "slice_jobs=\"\" join_job=\"\""
  } > "${plan}"
fi

# Slice k renders frames first(k) to end(k) - 1; the slices together are the whole range.
first() { echo $(($1 * frames / slices)); }
segment() { printf '%s/segments/segment_%04d.mp4' "${work}" "$1"; }

# ---- the task and join scripts, which Slurm runs on the nodes -------------------------------
cat > "${work}/slice.sh" << 'EOF'
#!/usr/bin/env bash
# One slice of the farm render: frames first to end - 1 into its segment.
set -euo pipefail
source "$1"
k=${SLURM_ARRAY_TASK_ID:?this runs as a task of a Slurm job array}
first=$((k * frames / slices)) end=$(((k + 1) * frames / slices))
segment=$(printf '%s/segments/segment_%04d.mp4' "${work}" "${k}")
rm -f "${segment%.mp4}.partial.mp4"
echo "slice ${k}: frames ${first}:${end} of ${frames} on $(hostname)"
exec "${renderer}" "${render_options[@]}" --music "${music}" --frames "${first}:${end}" --video "${segment}" --quiet
EOF
cat > "${work}/join.sh" << 'EOF'
#!/usr/bin/env bash
# The join: the segments' pictures in order by stream copy, and the music of the whole range
# muxed once from the range's first moment for its whole length, as one render's video has it.
set -euo pipefail
source "$1"
list=${work}/segments.txt
: > "${list}"
for ((k = 0; k < slices; k++)); do
  segment=$(printf '%s/segments/segment_%04d.mp4' "${work}" "${k}")
  [ -f "${segment}" ] || { echo "join: slice ${k} has no segment (${segment})" >&2; exit 1; }
  printf "file '%s'\n" "${segment}" >> "${list}"
done
start=$(awk -v b="${from}" 'BEGIN { printf "%.6f", b / 2.3 }')
length=$(awk -v a="${from}" -v b="${to}" 'BEGIN { printf "%.6f", (b - a) / 2.3 }')
partial=${video%.mp4}.join.mp4
trap 'rm -f "${partial}"' EXIT
ffmpeg -hide_banner -nostdin -loglevel error -y -f concat -safe 0 -i "${list}" \
  -ss "${start}" -t "${length}" -i "${music}" -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k \
  -movflags +faststart -f mp4 "${partial}"
joined=$(ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 "${partial}")
[ "${joined}" = "${frames}" ] || { echo "join: the joined video has ${joined} frames, not ${frames}" >&2; exit 1; }
mv -f "${partial}" "${video}"
trap - EXIT
echo "join: ${video}: ${frames} frames, $(awk -v l="${length}" 'BEGIN { printf "%.3f", l }') s"
EOF
chmod +x "${work}/slice.sh" "${work}/join.sh"

# ---- what is still to do -----------------------------------------------------------------
state_of() {  # the Slurm state of a job or array task, empty once Slurm has forgotten it
  squeue -h -t all -j "$1" -o '%T' 2> /dev/null | head -n 1
}
still_running() {  # the jobs of the plan that Slurm still runs or holds
  local id
  for id in ${slice_jobs} ${join_job}; do
    case "$(squeue -h -r -j "${id}" -o '%T' 2> /dev/null | sort -u | tr '\n' ' ')" in
      *PENDING* | *RUNNING* | *CONFIGURING* | *COMPLETING* | *SUSPENDED*) echo "${id}" ;;
    esac
  done
}

missing=()
if ${resume}; then
  busy=$(still_running | tr '\n' ' ')
  [ -z "${busy}" ] || die "the earlier submission still runs (jobs ${busy}): wait for it, or scancel it first"
  for ((k = 0; k < slices; k++)); do
    [ -f "$(segment "${k}")" ] || missing+=("${k}")
  done
  if [ ${#missing[@]} -eq 0 ] && [ -f "${video}" ]; then
    say "${video} is whole already; nothing to resume"
    exit 0
  fi
else
  for ((k = 0; k < slices; k++)); do missing+=("${k}"); done
fi
rm -f "${video}"

submit() { sbatch --parsable "${sbatch_options[@]}" --chdir="$(pwd)" "$@" | cut -d ';' -f 1; }
slice_jobs=""
dependency=()
if [ ${#missing[@]} -gt 0 ]; then
  tasks=$(IFS=,; echo "${missing[*]}")
  slice_jobs=$(submit --job-name=show-slices --array="${tasks}" --output="${work}/logs/slice_%a.log" \
    "${work}/slice.sh" "${plan}")
  dependency=(--dependency="afterok:${slice_jobs}" --kill-on-invalid-dep=yes)
fi
join_job=$(submit --job-name=show-join "${dependency[@]}" --output="${work}/logs/join.log" "${work}/join.sh" "${plan}")
sed -i "s/^slice_jobs=.*/slice_jobs=\"${slice_jobs}\" join_job=\"${join_job}\"/" "${plan}"

for k in "${missing[@]}"; do
  echo "slice ${k}: frames $(first "${k}"):$(first $((k + 1))) -> job ${slice_jobs}_${k}"
done
echo "join: job ${join_job} -> ${video}"
${wait} || exit 0

# ---- --wait: until the join has run or cannot run any more ----------------------------------
failed=()
while :; do
  failed=()
  running=0
  for k in "${missing[@]}"; do
    [ -f "$(segment "${k}")" ] && continue
    state=$(state_of "${slice_jobs}_${k}")
    case "${state}" in
      PENDING | RUNNING | CONFIGURING | COMPLETING | SUSPENDED | REQUEUED | RESIZING) running=$((running + 1)) ;;
      COMPLETED)
        # A shared folder may show the segment's rename a moment late.
        sleep 2
        [ -f "$(segment "${k}")" ] || failed+=("${k}:COMPLETED without its segment")
        ;;
      *) failed+=("${k}:${state:-gone}") ;;
    esac
  done
  join_state=$(state_of "${join_job}")
  if [ ${#failed[@]} -gt 0 ] && [ "${running}" -eq 0 ]; then break; fi
  case "${join_state}" in
    PENDING | RUNNING | CONFIGURING | COMPLETING | SUSPENDED | REQUEUED) ;;
    *) [ ${#failed[@]} -gt 0 ] || break ;;
  esac
  sleep 2
done

if [ ${#failed[@]} -gt 0 ]; then
  scancel "${join_job}" 2> /dev/null || true
  for entry in "${failed[@]}"; do
    k=${entry%%:*}
    say "slice ${k} (frames $(first "${k}"):$(first $((k + 1)))) failed (${entry#*:}); its log: ${work}/logs/slice_${k}.log"
  done
  die "the join did not run and ${video} was not written; rerun with --resume to render the missing slices"
fi
# The join renames its output only once it is whole, and the submission removed any older one.
if [ -f "${video}" ]; then
  say "$(tail -n 1 "${work}/logs/join.log")"
  exit 0
fi
die "the join failed (${join_state:-gone}); its log: ${work}/logs/join.log; rerun with --resume"
