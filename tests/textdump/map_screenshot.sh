#!/usr/bin/env bash
# Takes the picture of the bundled example's coverage map that the README and the guide
# show:   tests/textdump/map_screenshot.sh BUILD_DIR OUTPUT.png
# BUILD_DIR holds textdump and hexbytes (build/default); needs Debian's chromium.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
output=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/{script.txt,table.tbl,rewind.txt} "$work/"
"$build/tools/hexbytes" "$root/examples/game.bin.hex" "$work/game.bin"
status=0
(cd "$work" && "$build/textdump/textdump" --map map.html DUMP_TEXT script.txt </dev/null >/dev/null) ||
  status=$?
[ "$status" = 255 ]  # the example holds codes its table lacks
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
/usr/bin/chromium --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --force-device-scale-factor=1 --user-data-dir="$work/profile" \
  "${sandbox[@]}" --window-size=1180,470 --screenshot="$output" "file://$work/map.html#at=150" \
  >/dev/null 2>&1
