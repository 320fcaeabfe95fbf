#!/usr/bin/env bash
# Times flatimg converting 200 full DCP images in one call against cp copying the same
# 200 files in one call, each the median of several runs, and prints both and their ratio:
#   bench/flatimg_vs_cp.sh FLATIMG [RUNS]
set -euo pipefail
flatimg=$(realpath "$1")
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/images" "$work/copies"

# One full image: the 162-byte header (media type 1) and all 154 tracks of varied bytes.
head -c 1261730 /dev/urandom >"$work/full.dcp"
printf '\001' | dd of="$work/full.dcp" bs=1 conv=notrunc status=none
for i in $(seq -w 1 200); do cp "$work/full.dcp" "$work/images/disk$i.dcp"; done
images=("$work"/images/*.dcp)

seconds() {  # runs the command and prints its wall time in seconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

flatimg_times=()
cp_times=()
cat "${images[@]}" >/dev/null  # both start from a warm page cache
for _ in $(seq "$runs"); do
  rm -f "$work"/images/*.xdf "$work"/copies/*
  flatimg_times+=("$(seconds "$flatimg" "${images[@]}")")
  cp_times+=("$(seconds cp "${images[@]}" "$work/copies/")")
done
flatimg_median=$(printf '%s\n' "${flatimg_times[@]}" | median)
cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
ratio=$(awk -v f="$flatimg_median" -v c="$cp_median" 'BEGIN { printf "%.2f", f / c }')
echo "flatimg 200 full DCP images: ${flatimg_median} s; cp of the same files: ${cp_median} s; ratio ${ratio}"
