#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs every target of fuzz/ for the same fixed time,
# all at once, each starting from its seeds in fuzz/corpus/NAME (NAME is the target without
# _fuzz), or else those of its program, fuzz/corpus/PROGRAM (NAME up to its first "_").
# Fails when a target reports a crash, a sanitizer finding, a leak, an input that
# takes over 10 s or more than 2 GiB, or does not end in time.
#   scripts/fuzz.sh [seconds [target...]]     (default: 25 seconds, every target)
# The inputs a run adds are kept in build/fuzz/corpus/NAME for the next run; a finding is
# written to build/fuzz/findings/NAME/ and the end of the target's log is shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-25}
shift || true
build=$root/build/fuzz
jobs=$(nproc 2>/dev/null || echo 2)

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DENABLE_FUZZERS=ON -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

pids=()
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=fuzz/corpus/${name%%_*}
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  seed_args=()
  [ -d "$seeds" ] && seed_args=("$root/$seeds")
  # Absolute paths: some targets work in a folder of their own.
  timeout --kill-after=10 $((seconds + 120)) "$build/fuzz/$target" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "${seed_args[@]}" >"$build/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]%_fuzz}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log")
    echo "fuzz ${targets[$i]}: ${runs:-?} inputs in ${seconds} s, nothing found"
  else
    echo "fuzz ${targets[$i]}: FAILED (log: $build/$name.log)" >&2
    tail -n 40 "$build/$name.log" >&2
    failed=1
  fi
done
exit $failed
