#!/usr/bin/env bash
# Builds the native programs and prints every speed figure of textdump and flatimg, each
# against its baseline measured in the same run, and one line per goal ("met" or "not
# met"). The exit status is 0 only when every goal is met and the listings are unchanged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target textdump flatimg bench bench_baseline bench_start_and_exit
build=build/default
exec "$build/bench/bench" "$build/textdump/textdump" "$build/Flatimg/flatimg" \
  "$build/bench/bench_baseline" "$build/bench/bench_start_and_exit" bench/listing_checksums.txt "$@"
