#!/usr/bin/env bash
# Takes the picture of the dialog after a drop that the README shows:
#   tests/flatimg/wine/screenshot.sh WINDOWS_BUILD_DIR OUTPUT.png
# Needs what the Wine tests need, plus xwd (x11-apps), ImageMagick's convert and a
# Japanese font (fonts-ipafont-gothic). Wine draws the caption itself here, as there is
# no window manager on the private X server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
output=$2
state=$(mktemp -d)
trap '"$here/wine_session.sh" stop "$state"; rm -rf "$state"' EXIT
"$here/wine_session.sh" start "$state" >/dev/null 2>&1
export WINEPREFIX="$state/prefix" WINEDEBUG=-all LC_ALL=ja_JP.UTF-8
export DISPLAY=":$(cat "$state/display")"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
# The dialog's font is not on Linux; the proportional IPA Gothic stands in for it.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$(printf '\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf')" \
  /d IPAPGothic /f >/dev/null
mkdir -p "$state/work"
wine "$build/tests/flatimg/wine/flatimg_dialog_harness.exe" showcase \
  "$build/Flatimg/Flatimg.exe" "$state/work" &
harness=$!
for _ in $(seq 600); do
  [ -s "$state/work/ready" ] && break
  sleep 0.1
done
sleep 0.5  # let the last paint land
xwd -root -silent | convert xwd:- -crop "$(cat "$state/work/ready")" +repage "$output"
touch "$state/work/done"
wait "$harness"
