#!/usr/bin/env bash
# Makes the release packages from scratch with CPack:
#   pc98-text-tools-VERSION-Linux-x86_64.tar.gz    (native build)
#   pc98-text-tools-VERSION-Windows-x86_64.zip     (cross-built with mingw-w64)
# into OUTPUT_DIR (default build/packages). PACKAGE_PLATFORMS="linux" or "windows" makes
# only one of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
output=$(mkdir -p "${1:-build/packages}" && cd "${1:-build/packages}" && pwd)
platforms=${PACKAGE_PLATFORMS:-linux windows}
jobs=$(nproc 2>/dev/null || echo 2)

package() {
  local name=$1
  shift
  local build="$root/build/package/$name"
  rm -rf "$build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@"
  cmake --build "$build" -j "$jobs"
  (cd "$build" && cpack -B "$output")
  rm -rf "$output/_CPack_Packages"
}

# The cross build writes its example image with a hexbytes built for this machine.
host_hexbytes() {
  local host="$root/build/package/host"
  cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$host" --target hexbytes >/dev/null
  echo "$host/tools/hexbytes"
}

for platform in $platforms; do
  case $platform in
    linux) package linux ;;
    windows)
      package windows --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
        -DHOST_HEXBYTES="$(host_hexbytes)"
      ;;
    *)
      echo "error: unknown platform $platform (linux, windows)" >&2
      exit 2
      ;;
  esac
done
ls -l "$output"/*.tar.gz "$output"/*.zip 2>/dev/null || true
