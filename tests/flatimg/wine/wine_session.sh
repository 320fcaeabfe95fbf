#!/usr/bin/env bash
# Runs the dialog's scenarios under Wine on a private X server, with a Wine prefix of
# their own and the Japanese locale (it makes Wine's ANSI code page 932):
#   wine_session.sh start STATE_DIR    starts Xvfb on a free display, readies the prefix
#   wine_session.sh run STATE_DIR HARNESS.EXE FLATIMG.EXE SCENARIO [LOCALE]
#                                   (LOCALE in place of ja_JP.UTF-8: a Western en_US.UTF-8
#                                   gives code page 1252)
#   wine_session.sh stop STATE_DIR     ends this session's Wine and X server
set -euo pipefail
command=$1
state=$2
shift 2
export WINEPREFIX="$state/prefix" WINEDEBUG=-all LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or browser installers on first start

start() {
  if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    echo "the ja_JP.UTF-8 locale is missing (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8)" >&2
    exit 1
  fi
  stop 2>/dev/null || true
  mkdir -p "$state"
  : >"$state/display"
  # Xvfb picks a free display itself and writes its number to descriptor 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display" \
    >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    sleep 0.1
  done
  [ -s "$state/display" ] || { echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(cat "$state/display")" wineboot -i
  # The dialog's font is not on Linux. Named as its stand-in, the one font here with every
  # Japanese character draws the dialog alike on every system language, as a Western
  # Windows with its Japanese fonts does; left to itself, Wine would fall back on it only
  # where the code page is Japanese.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' \
    /v "$(printf '\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf')" \
    /d 'Droid Sans Fallback' /f >/dev/null
  wineserver -w
}

run() {
  local harness=$1 flatimg=$2 scenario=$3 locale=${4:-ja_JP.UTF-8}
  local work="$state/work-$scenario"
  rm -rf "$work"
  mkdir -p "$work"
  DISPLAY=":$(cat "$state/display")" LC_ALL=$locale wine "$harness" "$scenario" "$flatimg" "$work"
}

stop() {
  wineserver -k 2>/dev/null || true
  if [ -s "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid"
  fi
}

"$command" "$@"
