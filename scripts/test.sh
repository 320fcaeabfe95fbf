#!/usr/bin/env bash
# Builds everything from nothing and runs every test: the native build with its unit and
# end-to-end tests, the Windows programs cross-built with mingw-w64 and run under Wine,
# and the native tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# Without the cross tools (or the ja_JP.UTF-8 locale that gives Wine code page 932) the
# Windows part is skipped with a plain message; REQUIRE_WINDOWS_TESTS=1 makes that a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

windows_tools_present() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || command -v x86_64-w64-mingw32-g++ >/dev/null || return 1
  command -v x86_64-w64-mingw32-windres >/dev/null || return 1
  command -v wine >/dev/null || return 1
  command -v Xvfb >/dev/null || return 1
  locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' || return 1
}

windows_args=()
if windows_tools_present; then
  cmake --preset windows -DWARNINGS_AS_ERRORS=ON
  cmake --build --preset windows -j "$jobs"
  windows_args=(-DWINDOWS_BUILD_DIR="$root/build/windows")
else
  echo "SKIPPED: Windows tests (need mingw-w64, wine, xvfb and the ja_JP.UTF-8 locale:" \
    "apt-get install mingw-w64 wine wine64 xvfb locales && localedef -i ja_JP -f UTF-8 ja_JP.UTF-8)"
  if [ "${REQUIRE_WINDOWS_TESTS:-0}" = 1 ]; then
    echo "error: Windows tests are required here" >&2
    exit 1
  fi
fi

cmake --preset default -DWARNINGS_AS_ERRORS=ON "${windows_args[@]}"
cmake --build --preset default -j "$jobs"
ctest --test-dir build/default --output-on-failure -j "$jobs"

# The sanitizer run repeats the native tests; the Wine tests would only repeat themselves.
cmake --preset sanitize -DWARNINGS_AS_ERRORS=ON
cmake --build --preset sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
