#!/usr/bin/env bash
# Builds everything from nothing and runs every test: the native build with its unit and
# end-to-end tests, then the Windows programs cross-built with mingw-w64 and run under
# Wine. Without the cross tools the Windows part is skipped with a plain message;
# REQUIRE_WINDOWS_TESTS=1 turns that skip into a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

windows_tools_present() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || command -v x86_64-w64-mingw32-g++ >/dev/null || return 1
  command -v x86_64-w64-mingw32-windres >/dev/null || return 1
  command -v wine >/dev/null || return 1
  command -v Xvfb >/dev/null || return 1
}

windows_args=()
if windows_tools_present; then
  cmake --preset windows -DWARNINGS_AS_ERRORS=ON
  cmake --build --preset windows -j "$jobs"
  windows_args=(-DWINDOWS_BUILD_DIR="$root/build/windows")
else
  echo "SKIPPED: Windows tests (need mingw-w64, wine and xvfb: apt-get install mingw-w64 wine64 xvfb)"
  if [ "${REQUIRE_WINDOWS_TESTS:-0}" = 1 ]; then
    echo "error: Windows tests are required here" >&2
    exit 1
  fi
fi

cmake --preset default -DWARNINGS_AS_ERRORS=ON "${windows_args[@]}"
cmake --build --preset default -j "$jobs"
ctest --test-dir build/default --output-on-failure -j "$jobs"
