#!/usr/bin/env bash
# Builds everything from nothing and runs every test: the native build with its unit and
# end-to-end tests, the Windows programs cross-built with mingw-w64 and run under Wine,
# the native tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, and
# every fuzz target for a short time, and the release packages, made from a clean tree and
# run on their own example.
# First come the house habits: the tracked sources follow .clang-format, and after the
# native build its sources pass .clang-tidy (each skipped with a plain message when the
# tool is missing).
# Before all that, scripts/setup.sh installs what is missing (or says how, and stops).
# Should the cross tools (or the ja_JP.UTF-8 and en_US.UTF-8 locales, under which Wine runs
# the Windows programs) still be missing, the Windows part is skipped with a plain message;
# REQUIRE_WINDOWS_TESTS=1 makes that a failure. Without clang and libFuzzer the fuzz stage is
# skipped so; REQUIRE_FUZZ_TESTS=1 likewise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" test
jobs=$(nproc 2>/dev/null || echo 2)

# The sources git tracks (every source below the root outside a git checkout).
tracked_sources() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z -- '*.cpp' '*.h'
  else
    find "$root" -path "$root/build" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}

if command -v clang-format >/dev/null; then
  tracked_sources | xargs -0 clang-format --dry-run -Werror
else
  echo "SKIPPED: clang-format check (apt-get install clang-format)"
fi

windows_tools_present() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || command -v x86_64-w64-mingw32-g++ >/dev/null || return 1
  command -v x86_64-w64-mingw32-windres >/dev/null || return 1
  command -v wine >/dev/null || return 1
  command -v Xvfb >/dev/null || return 1
  locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' || return 1
  locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$' || return 1
}

windows_args=()
package_platforms=linux
if windows_tools_present; then
  package_platforms="linux windows"
  cmake --preset windows -DWARNINGS_AS_ERRORS=ON
  cmake --build --preset windows -j "$jobs"
  windows_args=(-DWINDOWS_BUILD_DIR="$root/build/windows")
else
  echo "SKIPPED: Windows tests (need mingw-w64, wine, xvfb and the ja_JP.UTF-8 and" \
    "en_US.UTF-8 locales: scripts/setup.sh test tells how to get them)"
  if [ "${REQUIRE_WINDOWS_TESTS:-0}" = 1 ]; then
    echo "error: Windows tests are required here" >&2
    exit 1
  fi
fi

cmake --preset default -DWARNINGS_AS_ERRORS=ON "${windows_args[@]}"
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# The native build's compilation database names every source it compiles.
if command -v run-clang-tidy >/dev/null && command -v clang-tidy >/dev/null; then
  # It names every file it checks: the log is shown only when there are findings.
  if ! run-clang-tidy -quiet -p build/default -j "$jobs" "$root/(textdump|Flatimg|tests|tools|bench)/" \
    >build/default/clang-tidy.log 2>&1; then
    cat build/default/clang-tidy.log >&2
    echo "error: clang-tidy has findings (above, and in build/default/clang-tidy.log)" >&2
    exit 1
  fi
  echo "clang-tidy: no findings"
else
  echo "SKIPPED: clang-tidy check (apt-get install clang-tidy)"
fi

# The sanitizer run repeats the native tests; the Wine tests would only repeat themselves.
cmake --preset sanitize -DWARNINGS_AS_ERRORS=ON
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# ThreadSanitizer over the tests that run on several threads: the pool, the parallel pass,
# the spread sort, the chunked reader and whole runs.
cmake --preset thread -DWARNINGS_AS_ERRORS=ON
cmake --build --preset thread -j "$jobs"
ctest --preset thread -j "$jobs"

# The fuzz stage: every target of fuzz/ over its seeds and on for a short time.
fuzz_tools_present() {
  command -v clang++ >/dev/null || return 1
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2>/dev/null
}
if fuzz_tools_present; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-25}"
else
  echo "SKIPPED: fuzz targets (need clang and libFuzzer: apt-get install clang libclang-rt-dev)"
  if [ "${REQUIRE_FUZZ_TESTS:-0}" = 1 ]; then
    echo "error: the fuzz targets are required here" >&2
    exit 1
  fi
fi

# The packages as users get them: made from a clean tree, unpacked, run on their example.
PACKAGE_PLATFORMS="$package_platforms" ./scripts/package_test.sh
