#!/usr/bin/env bash
# Builds textdump and runs it on the bundled example (examples/), in build/example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" example

cmake --preset default >/dev/null
cmake --build --preset default --target textdump hexbytes

work="$root/build/example"
rm -rf "$work"
mkdir -p "$work"
cp examples/script.txt examples/table.tbl examples/rewind.txt "$work/"

# The image is kept as hexadecimal text; hexbytes (tools/hexbytes.cpp) turns it into bytes.
"$root/build/default/tools/hexbytes" examples/game.bin.hex "$work/game.bin"

echo "== textdump --map map.html DUMP_TEXT script.txt (in $work)"
status=0
(cd "$work" && "$root/build/default/textdump/textdump" --map map.html DUMP_TEXT script.txt </dev/null) ||
  status=$?
echo
echo "== exit status $status (255 is -1: the example holds codes that its table lacks)"
echo "== the listing went to $work/listing.txt (Shift_JIS, CR LF line ends)"
echo "== the coverage map to $work/map.html (open it in a web browser)"
if command -v iconv >/dev/null; then
  echo "== its first lines, shown as UTF-8:"
  iconv -f SHIFT_JIS -t UTF-8 "$work/listing.txt" | tr -d '\r' | head -n 40
fi
