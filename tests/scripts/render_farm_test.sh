#!/usr/bin/env bash
# render_farm_test.sh — scripts/render-farm.sh without a cluster: its refusals of bad arguments,
# the slices it plans from the range show-render lists, the job array and the join it submits
# (afterok on the array), and --resume submitting only the slices whose segment is missing.
# Slurm's commands are stand-ins that record their arguments; scripts/test-farm.sh runs the
# script on a real one-node cluster.
#
#   render_farm_test.sh SHOW_RENDER MUSIC
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
renderer=$(realpath "$1") music=$(realpath "$2")
work=$(mktemp -d /tmp/render_farm_test.XXXXXX)
trap 'rm -rf "${work}"' EXIT
mkdir "${work}/bin"
# sbatch prints job ids from 100 on and records each call; squeue knows no job (all ended).
cat > "${work}/bin/sbatch" << EOF
#!/bin/sh
next=\$(cat "${work}/next" 2> /dev/null || echo 100)
echo \$((next + 1)) > "${work}/next"
echo "\$*" >> "${work}/sbatch.log"
echo "\${next};showfarm"
EOF
printf '#!/bin/sh\n' > "${work}/bin/squeue"
printf '#!/bin/sh\necho "$*" >> "%s/scancel.log"\n' "${work}" > "${work}/bin/scancel"
chmod +x "${work}/bin/"*
export PATH="${work}/bin:${PATH}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
farm() { bash "${repo}/scripts/render-farm.sh" --show-render "${renderer}" --music "${music}" "$@"; }

# ---- refusals: exit code 2, a message naming what was wrong, nothing submitted ----------------
video=${work}/v.mp4
while IFS='|' read -r arguments message; do
  status=0
  # shellcheck disable=SC2086
  error=$(cd "${work}" && farm ${arguments} 2>&1 > /dev/null) || status=$?
  [ "${status}" -eq 2 ] || fail "'${arguments}': exit code ${status}, not 2"
  case "${error}" in
    *"${message}"*) ;;
    *) fail "'${arguments}': no '${message}' in: ${error}" ;;
  esac
done << EOF
--slices 3|--video OUT.mp4 is needed
--video v.mp4|--slices takes a whole number of tasks from 1, not ''
--slices 0 --video v.mp4|--slices takes a whole number of tasks from 1, not '0'
--slices 3 --video v.mp4 --out frames|--out does not go with a farm render
--slices 3 --video v.mp4 --frames 0:10|--frames does not go with a farm render
--slices 3 --video v.mkv|the farm writes an MP4 file
--slices 14 --video v.mp4 --to 1 --fps 30|--slices 14 is more than the range's 13 frames
--slices 3 --video v.mp4 --size 300x200|show-render refused the options: show-render: --size 300x200 is not 16:9
EOF
[ ! -e "${work}/sbatch.log" ] || fail "a refused command line submitted: $(cat "${work}/sbatch.log")"
help=$(farm --help) || fail "--help exited with $?"
[[ "${help}" == *"--slices N "*"--resume "*"--help "* ]] || fail "--help printed: ${help}"

# ---- a submission: three slices of whole frames and a join after all of them -------------------
range=(--to 8 --fps 30 --size 320x180)  # 104 frames
out=$(cd "${work}" && farm --slices 3 --video v.mp4 "${range[@]}")
expected="slice 0: frames 0:34 -> job 100_0
slice 1: frames 34:69 -> job 100_1
slice 2: frames 69:104 -> job 100_2
join: job 101 -> ${video}"
[ "${out}" = "${expected}" ] || fail "the submission printed:
${out}
instead of:
${expected}"
slices_call=$(sed -n 1p "${work}/sbatch.log")
join_call=$(sed -n 2p "${work}/sbatch.log")
case "${slices_call}" in
  *"--array=0,1,2 "*"--output=${video}.farm/logs/slice_%a.log ${video}.farm/slice.sh ${video}.farm/plan.sh") ;;
  *) fail "the slices were submitted as: ${slices_call}" ;;
esac
case "${join_call}" in
  *"--dependency=afterok:100 --kill-on-invalid-dep=yes "*"${video}.farm/join.sh ${video}.farm/plan.sh") ;;
  *) fail "the join was submitted as: ${join_call}" ;;
esac

# What the tasks and the join read: the same renderer options and the whole range.
# shellcheck source=/dev/null
(source "${video}.farm/plan.sh" && [ "${frames} ${from} ${to} ${fps} ${slices}" = "104 0 8 30 3" ] &&
  [ "${render_options[*]}" = "${range[*]}" ]) || fail "the plan is: $(cat "${video}.farm/plan.sh")"

status=0
(cd "${work}" && farm --slices 3 --video v.mp4 "${range[@]}" > /dev/null 2>&1) || status=$?
[ "${status}" -eq 2 ] || fail "a second submission into the same work folder was not refused (exit ${status})"

# ---- --resume: only the slices without a segment, and the join after them ---------------------
touch "${video}.farm/segments/segment_0000.mp4" "${video}.farm/segments/segment_0002.mp4"
out=$(cd "${work}" && farm --slices 3 --video v.mp4 "${range[@]}" --resume)
[ "${out}" = "slice 1: frames 34:69 -> job 102_1
join: job 103 -> ${video}" ] || fail "--resume printed: ${out}"
case "$(sed -n 3p "${work}/sbatch.log")" in
  *"--array=1 "*) ;;
  *) fail "--resume submitted the slices as: $(sed -n 3p "${work}/sbatch.log")" ;;
esac
case "$(sed -n 4p "${work}/sbatch.log")" in
  *"--dependency=afterok:102 "*) ;;
  *) fail "--resume submitted the join as: $(sed -n 4p "${work}/sbatch.log")" ;;
esac

status=0
error=$(cd "${work}" && farm --slices 3 --video v.mp4 --to 8 --fps 25 --size 320x180 --resume 2>&1) || status=$?
[ "${status}" -eq 2 ] && [[ "${error}" == *"--resume with other options"* ]] ||
  fail "--resume with other options was not refused (exit ${status}): ${error}"

# Every segment there: the join alone, depending on nothing.
touch "${video}.farm/segments/segment_0001.mp4"
out=$(cd "${work}" && farm --slices 3 --video v.mp4 "${range[@]}" --resume)
[ "${out}" = "join: job 104 -> ${video}" ] || fail "--resume with every segment printed: ${out}"
case "$(sed -n 5p "${work}/sbatch.log")" in
  *--dependency*) fail "the join alone was submitted with a dependency: $(sed -n 5p "${work}/sbatch.log")" ;;
esac

[ "${failures}" -eq 0 ] && echo "render-farm: refusals, slices, join and --resume as planned"
exit "${failures}"
