#!/usr/bin/env bash
# The README's first command on a machine without GoogleTest (hidden from
# CMake here): it configures with one line saying that the tests are off,
# builds the program and runs it; installing then puts the program and its
# manual page in place. Asking for the tests there fails at configure, so
# that a test run cannot pass by leaving them out.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++

build=build-without-googletest
hide_googletest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE
rm -rf "$build"
configure_output=$(cmake -S . -B "$build" "$hide_googletest")
echo "$configure_output"
grep -q -x -- '-- Tests are off: .*' <<<"$configure_output"
cmake --build "$build" -j2 --target pctswap
"./$build/pctswap" examples/greeting.txt

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cmake --install "$build" --prefix "$staging"
test -x "$staging/bin/pctswap"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
gzip -dc "$staging/share/man/man1/pctswap.1.gz" |
  grep -q "^\.TH PCTSWAP 1 [0-9-]* \"pctswap $version\" "

if cmake --fresh -S . -B "$build" "$hide_googletest" -DPCTSWAP_BUILD_TESTS=ON \
  >/dev/null 2>&1; then
  echo "configure passed with PCTSWAP_BUILD_TESTS=ON and no GoogleTest" >&2
  exit 1
fi
