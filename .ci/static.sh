#!/usr/bin/env bash
# The statically linked program in its tarball, for x86_64, or for aarch64
# built with the cross compiler and run under qemu-user: made twice by the
# preset's cpack, in different folders one after the other, and the same
# byte for byte; one folder holding pctswap, linked statically, its manual
# page, README and LICENSE; and the end-to-end suites, built natively in
# build/, passing against the program unpacked.
# Usage: .ci/static.sh x86_64|aarch64
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

cpu=$1
need_packages cmake g++ libgtest-dev locales
if [ "$cpu" = x86_64 ]; then
  preset=linux-static
else
  preset=linux-static-$cpu
  need_packages "g++-$cpu-linux-gnu" qemu-user
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(project_version)
folder=pctswap-$version-linux-$cpu
tarball=$folder.tar.gz

make_tarball() {
  cmake --preset "$preset" -B "$1"
  cmake --build "$1" -j2 --target package
}
build_twice "$scratch" make_tarball "$tarball"

export LC_ALL=C
if ! diff <(tar -tzf "$scratch/first/$tarball" | sort) \
  <(printf "$folder/%s\n" "" LICENSE README pctswap pctswap.1); then
  echo "$tarball does not hold one folder with pctswap, pctswap.1, README" \
    "and LICENSE (< in the tarball, > expected)" >&2
  exit 1
fi
tar -xzf "$scratch/first/$tarball" -C "$scratch"
program=$scratch/$folder/pctswap
# Linked statically: no program interpreter (ld.so) and nothing to link at
# start-up.
if readelf --program-headers "$program" | grep -E ' (INTERP|DYNAMIC) '; then
  echo "$program is linked dynamically" >&2
  exit 1
fi

cmake -S . -B build -DPCTSWAP_BUILD_TESTS=ON
cmake --build build -j2 --target e2e_tests e2e_fault_tests qemu_launcher
export PCTSWAP_EXE=$program PCTSWAP_REQUIRE_LOCALES=1
if [ "$cpu" = x86_64 ]; then
  build/tests/e2e_tests
  build/tests/e2e_fault_tests
  exit
fi
# Under qemu the program finds no converter of character sets for its CPU
# (see .ci/cross.sh), nor can a preloaded library reach it (the cases of
# faults that need one run natively).
export PCTSWAP_LAUNCHER="$PWD/build/tests/qemu_launcher $(command -v "qemu-$cpu")"
export PCTSWAP_LOCALE_CONVERTERS=absent
build/tests/e2e_tests \
  --gtest_filter=-CliTest.LetterCaseInLocalesThatHoldCharactersBack
build/tests/e2e_fault_tests \
  --gtest_filter=-FaultTest.ReadFailsPartWay:FaultTest.CloseFailureFollowsTheText:FaultTest.WriteThatFailsOnceEndsTheOutput
