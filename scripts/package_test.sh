#!/usr/bin/env bash
# The packages as a user gets them: makes them from a clean copy of the tracked files,
# unpacks each into a temporary folder, runs its textdump on its own example and compares
# the listing and the console with examples/expected, and renders its manual pages. The
# Windows zip's textdump.exe runs under Wine. PACKAGE_PLATFORMS="linux" tests only the
# Linux package (scripts/test.sh does so when the Windows tools are missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
platforms=${PACKAGE_PLATFORMS:-linux windows}
expected="$root/examples/expected"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/package-test.XXXXXX")
cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && command -v wineserver >/dev/null; then wineserver -k || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

# A clean tree: the tracked files only, as a fresh clone would have them, so that a file
# the package needs but git does not hold is found here and not by a user.
copy_clean_tree() {
  mkdir -p "$tmp/src"
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z | while IFS= read -r -d '' file; do
      if [ -e "$file" ]; then printf '%s\0' "$file"; fi
    done | tar --null -T - -cf -) | tar -xf - -C "$tmp/src"
  else
    (cd "$root" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$tmp/src"
  fi
}

version_of() {
  sed -n 's/^project(pc98-text-tools VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"
}

unpack() {
  local archive=$1 into=$2
  [ -f "$archive" ] || fail "no package $archive"
  mkdir -p "$into"
  (cd "$into" && cmake -E tar xf "$archive")
}

expect_files() {
  local top=$1
  shift
  for file in "$@"; do
    [ -f "$top/$file" ] || fail "$(basename "$top") lacks $file"
  done
}

# Runs the example with the given command (program and launcher) in the unpacked example
# folder and compares what the run left with the expected files.
check_example() {
  local example=$1
  shift
  local status=0
  (cd "$example" && rm -f listing.txt && "$@" DUMP_TEXT script.txt </dev/null >run.stdout 2>run.stderr) ||
    status=$?
  [ "$status" = 255 ] && status=-1
  [ "$status" = "$(cat "$expected/status")" ] || fail "$* exited with $status"
  # A launched Windows program's console has CR LF line ends.
  sed 's/\r$//' "$example/run.stdout" | cmp -s - "$expected/stdout" || fail "$* printed another console"
  sed 's/\r$//' "$example/run.stderr" | cmp -s - "$expected/stderr" || fail "$* wrote to standard error"
  cmp -s "$example/listing.txt" "$expected/listing.txt" || fail "$* wrote another listing"
  echo "package test: $* on the example gives the expected listing"
}

# On the UTF-8 terminal device, as man shows them: flatimg's log lines are Japanese.
check_man_page() {
  local page=$1 warnings
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) ||
      fail "man -l failed on $page"
    [ -z "$warnings" ] || fail "man -l warns on $page: $warnings"
  fi
}

copy_clean_tree
PACKAGE_PLATFORMS="$platforms" "$tmp/src/scripts/package.sh" "$tmp/packages"
name="pc98-text-tools-$(version_of)"
doc="share/doc/pc98-text-tools"
example_files=(example/script.txt example/table.tbl example/rewind.txt example/game.bin
  example/expected/listing.txt example/expected/stdout)

for platform in $platforms; do
  case $platform in
    linux)
      top="$tmp/linux/$name-Linux-x86_64"
      unpack "$tmp/packages/$name-Linux-x86_64.tar.gz" "$tmp/linux"
      expect_files "$top" bin/textdump bin/flatimg share/man/man1/textdump.1 \
        share/man/man1/flatimg.1 "$doc/users-guide.md" "$doc/LICENSE" \
        "${example_files[@]/#/$doc/}"
      check_example "$top/$doc/example" "$top/bin/textdump"
      for page in "$top"/share/man/man1/*.1; do check_man_page "$page"; done
      for program in textdump flatimg; do
        "$top/bin/$program" --version | grep -qx "$program $(version_of)" || fail "$program --version"
      done
      echo "package test: the Linux package's manual pages render without a warning"
      ;;
    windows)
      top="$tmp/windows/$name-Windows-x86_64"
      unpack "$tmp/packages/$name-Windows-x86_64.zip" "$tmp/windows"
      expect_files "$top" bin/textdump.exe bin/Flatimg.exe bin/flatimg-cli.exe "$doc/users-guide.md" "$doc/LICENSE" \
        "${example_files[@]/#/$doc/}"
      export WINEPREFIX="$tmp/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
      wineboot -i >/dev/null 2>&1 && wineserver -w
      check_example "$top/$doc/example" wine "$top/bin/textdump.exe"
      ;;
  esac
done
echo "package test: passed ($platforms)"
