#!/usr/bin/env bash
# The Windows build in CI: cross-compiles pctswap.exe with MinGW-w64 and runs
# its unit tests and the end-to-end suites under Wine, and README.txt's two
# ways of keeping a percent sign in a variable, at the prompt and in a batch
# file, under Wine's cmd. (.ci/dist.sh makes the .zip.)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ libgtest-dev googletest dpkg-dev \
  g++-mingw-w64-x86-64 wine wine64

# A Wine of this run's own: a fresh prefix, no debug output on stderr, no
# display, and one server kept for all the short runs that follow.
wine_home=$(mktemp -d)
export WINEPREFIX="$wine_home/prefix" WINEDEBUG=-all
unset DISPLAY
trap 'wineserver -k || true; rm -rf "$wine_home"' EXIT
mkdir "$WINEPREFIX"
wineserver -p
wineboot -i
# Wine's display driver that needs no display: a program in a console of its
# own, as the test of a console's keyboard starts, gets its desktop at once
# rather than after Wine has waited for an X server.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f

cmake --preset mingw
cmake --build build-mingw -j2
ctest --test-dir build-mingw --output-on-failure

# README.txt's variable that holds a percent sign: set with one sign at the
# prompt (cmd reads a command line of cmd /c as it reads the prompt's), with
# two in a batch file, where one sets nothing.
cp build-mingw/pctswap.exe "$wine_home/"
printf 'cpu=50%%PCT%%\r\nuser=%%USERNAME%%\r\n' >"$wine_home/rates.txt"
check_cmd() {
  local what=$1 expected=$2 command=$3 output
  output=$(cd "$wine_home" && timeout 120 wine cmd /c "$command" | od -c)
  if [ "$output" != "$(printf "$expected" | od -c)" ]; then
    echo "$what gave, under Wine's cmd:" >&2
    echo "$output" >&2
    exit 1
  fi
}
batch_file() {
  printf '@echo off\r\nset USERNAME=ann\r\n%s\r\npctswap.exe rates.txt\r\n' \
    "$2" >"$wine_home/$1"
}
kept='cpu=50%%\r\nuser=ann\r\n'
check_cmd 'set PCT=% at the prompt' "$kept" \
  'set USERNAME=ann&& set PCT=%&& pctswap.exe rates.txt'
batch_file twice.bat 'set PCT=%%'
check_cmd 'set PCT=%% in a batch file' "$kept" twice.bat
batch_file once.bat 'set PCT=%'
check_cmd 'set PCT=% in a batch file' 'cpu=50%%PCT%%\r\nuser=ann\r\n' once.bat

# The native end-to-end suites, run against pctswap.exe under Wine, with the
# helper that sets up the Windows streams. The harness limits each run of the
# program; the limit on the whole suite catches a hang anywhere else, and the
# last test that gtest names as running is the one that hung.
cmake -S . -B build
cmake --build build -j2 --target e2e_tests e2e_windows_tests wine_launcher
launcher=("$PWD/build/tests/wine_launcher" "WINEPREFIX=$WINEPREFIX"
  "WINEDEBUG=-all" "$(command -v wine)" "$PWD/build-mingw/tests/wine_starter.exe")
export PCTSWAP_EXE="$PWD/build-mingw/pctswap.exe"
export PCTSWAP_LAUNCHER="${launcher[*]}"
export PCTSWAP_STREAM_HELPER="$PWD/build-mingw/tests/stream_helper.exe"
timeout --kill-after=10 900 build/tests/e2e_tests
timeout --kill-after=10 900 build/tests/e2e_windows_tests
