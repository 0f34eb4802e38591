#!/usr/bin/env bash
# The build for another CPU, tested under qemu-user: ctest runs the unit tests
# through the emulator, and the end-to-end suite, built natively in build/,
# runs the cross-built program through qemu_launcher.
# Usage: .ci/cross.sh aarch64|s390x
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

cpu=$1
target=$cpu-linux-gnu
need_packages cmake g++ libgtest-dev googletest qemu-user "g++-$target"

cmake --preset "$cpu"
cmake --build "build-$cpu" -j2
ctest --test-dir "build-$cpu" --output-on-failure

cmake -S . -B build -DPCTSWAP_BUILD_TESTS=ON
cmake --build build -j2 --target e2e_tests e2e_fault_tests qemu_launcher
qemu=("$(command -v "qemu-$cpu")" -L "/usr/$target")
export PCTSWAP_EXE="$PWD/build-$cpu/pctswap"
export PCTSWAP_LAUNCHER="$PWD/build/tests/qemu_launcher ${qemu[*]}"

# A big-endian C library reads the host's locale files in the wrong byte order
# and so cannot load any locale but C and POSIX under emulation.
skipped=
if ! "${qemu[@]}" "build-$cpu/tests/locale_probe" C.UTF-8; then
  skipped=CliTest.LetterCaseFollowsTheLocale
  echo "Skipped $skipped: the $cpu C library cannot load C.UTF-8 from" \
    "the host's locale files under qemu"
fi
build/tests/e2e_tests --gtest_filter="-$skipped"
# The faults of the input file and of standard output reach a native twin of
# pctswap through a preloaded library, which a program under qemu cannot load:
# those cases run only natively.
build/tests/e2e_fault_tests \
  --gtest_filter=-FaultTest.ReadFailsPartWay:FaultTest.CloseFailureFollowsTheText:FaultTest.WriteThatFailsOnceEndsTheOutput
