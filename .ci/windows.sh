#!/usr/bin/env bash
# The Windows build in CI: cross-compiles pctswap.exe with MinGW-w64 and runs
# its unit tests and the end-to-end suites under Wine. (.ci/dist.sh makes
# the .zip.)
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
