#!/usr/bin/env bash
# Builds the native programs and prints every speed figure of textdump and flatimg, each
# against its baseline measured in the same run, and one line per goal ("met" or "not
# met"). The exit status is 0 only when every goal is met and the listings are unchanged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target textdump flatimg bench bench_baseline bench_start_and_exit \
  bench_find
build=build/default
# FIND_POINTERS first; FIND_TABLES may name real table files whose codes make further
# rounds of images.
find_status=0
# shellcheck disable=SC2086
"$build/bench/bench_find" "$build/textdump/textdump" ${FIND_TABLES:-} || find_status=$?
status=0
"$build/bench/bench" "$build/textdump/textdump" "$build/Flatimg/flatimg" \
  "$build/bench/bench_baseline" "$build/bench/bench_start_and_exit" bench/listing_checksums.txt "$@" ||
  status=$?
[ "$find_status" -eq 0 ] || status=1
exit "$status"
