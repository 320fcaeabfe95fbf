#!/usr/bin/env bash
# Makes sure the machine has what a front-door command needs, before it starts:
#   scripts/setup.sh example   CMake, Ninja and a C++ compiler
#   scripts/setup.sh test      that, and everything the whole test command uses
# On Debian or Ubuntu, as root, what is missing is installed (one apt-get update, one
# apt-get install) and the missing locales are made. Without root, or on another system,
# it prints the one command that would do it and exits with 1. When nothing is missing it
# only looks (a few milliseconds) and says nothing.
set -euo pipefail
need=${1:?usage: scripts/setup.sh example|test}

# Each need as "Debian package:what shows it elsewhere" (a command, or a file's path).
example_needs=(cmake:cmake ninja-build:ninja g++:g++)
test_needs=(
  libgtest-dev:/usr/include/gtest/gtest.h
  libbenchmark-dev:/usr/include/benchmark/benchmark.h
  # The Windows programs, cross-built and run under Wine on a private X server.
  mingw-w64:x86_64-w64-mingw32-windres
  g++-mingw-w64-x86-64-posix:x86_64-w64-mingw32-g++-posix
  wine:wine
  wine64:/usr/lib/wine/wine64
  xvfb:Xvfb
  xauth:xauth
  # The one font with every Japanese character that the dialog's tests name in place of
  # the dialog's own.
  fonts-droid-fallback:/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
  locales:localedef
  # The manual pages' check, the fuzz stage (libFuzzer's run-time), the house style, and
  # the browser that the page test drives.
  groff:groff
  clang:clang++
  libclang-rt-dev:clang++
  clang-format:clang-format
  clang-tidy:run-clang-tidy
  chromium:chromium
)
# Wine takes its ANSI code page from the locale: ja_JP gives the Japanese code page 932,
# en_US a Western one, and the Windows tests run under both.
test_locales=(ja_JP en_US)

case $need in
  example) needs=("${example_needs[@]}") locales=() ;;
  test) needs=("${example_needs[@]}" "${test_needs[@]}") locales=("${test_locales[@]}") ;;
  *) echo "usage: scripts/setup.sh example|test" >&2; exit 2 ;;
esac

packages=()
for entry in "${needs[@]}"; do packages+=("${entry%%:*}"); done

missing_packages=()
if command -v dpkg-query >/dev/null; then
  debian=1
  # One query for all: a package that is not installed prints no "ii" line.
  installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
    sed -n 's/^ii *//p' | sed 's/:.*//') || true
  for package in "${packages[@]}"; do
    grep -qx -- "$package" <<<"$installed" || missing_packages+=("$package")
  done
else
  debian=0
  for entry in "${needs[@]}"; do
    probe=${entry#*:}
    if [ "${probe#/}" != "$probe" ]; then [ -e "$probe" ] && continue
    else command -v "$probe" >/dev/null && continue
    fi
    missing_packages+=("${entry%%:*}")
  done
fi

missing_locales=()
if [ ${#locales[@]} -gt 0 ]; then
  present=$(locale -a 2>/dev/null || true)
  for name in "${locales[@]}"; do
    grep -qix -- "$name\.utf-\?8" <<<"$present" || missing_locales+=("$name")
  done
fi

[ ${#missing_packages[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

steps=()
if [ ${#missing_packages[@]} -gt 0 ]; then
  steps+=("apt-get update" "DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing_packages[*]}")
fi
for name in "${missing_locales[@]}"; do steps+=("localedef -i $name -f UTF-8 $name.UTF-8"); done
command_line=$(printf ' && %s' "${steps[@]}")
command_line=${command_line# && }

is_debian_like() {
  [ "$debian" = 1 ] && command -v apt-get >/dev/null && [ -r /etc/os-release ] &&
    grep -qiE '^(ID|ID_LIKE)=.*(debian|ubuntu)' /etc/os-release
}

echo "setup: missing for ./scripts/$need.sh:" \
  "${missing_packages[*]}${missing_packages[*]:+ }${missing_locales[*]/%/.UTF-8 locale}"
if ! is_debian_like; then
  echo "setup: this is no Debian or Ubuntu; install their equivalents. On Debian, as root:" >&2
  echo "  $command_line" >&2
  exit 1
fi
if [ "$(id -u)" != 0 ]; then
  echo "setup: run this as root (or with sudo), then the command again:" >&2
  echo "  sudo sh -c '$command_line'" >&2
  exit 1
fi
echo "setup: $command_line"
sh -c "$command_line"
