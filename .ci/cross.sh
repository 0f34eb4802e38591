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
need_packages cmake g++ libgtest-dev googletest qemu-user "g++-$target" locales

cmake --preset "$cpu"
cmake --build "build-$cpu" -j2
qemu=("$(command -v "qemu-$cpu")" -L "/usr/$target")

# The C library of a cross build has none of the converters of character
# sets that are loaded as modules, such as TCVN5712-1's: the unit tests of
# those locales skip, and so does their end-to-end test here, while the test
# of what a program without them does runs. A big-endian C library also
# reads the host's locale files in the wrong byte order and so cannot load
# any locale but C and POSIX under emulation: there the tests that need
# C.UTF-8 or another locale skip too. On any other CPU a missing locale
# fails its tests.
skipped=CliTest.LetterCaseInLocalesThatHoldCharactersBack
export PCTSWAP_LOCALE_CONVERTERS=absent
if "${qemu[@]}" "build-$cpu/tests/locale_probe" C.UTF-8; then
  export PCTSWAP_REQUIRE_LOCALES=1
elif [ "$cpu" = s390x ]; then
  skipped=$skipped:CliTest.LetterCaseFollowsTheLocale
  skipped=$skipped:CliTest.LettersBeyondAsciiNeedTheConverterOfTheCharacterSet
  echo "Skipped the tests that need C.UTF-8: the $cpu C library cannot load" \
    "the host's locale files under qemu"
else
  echo "The $cpu C library cannot load C.UTF-8 under qemu" >&2
  exit 1
fi
ctest --test-dir "build-$cpu" --output-on-failure

cmake -S . -B build -DPCTSWAP_BUILD_TESTS=ON
cmake --build build -j2 --target e2e_tests e2e_fault_tests qemu_launcher
export PCTSWAP_EXE="$PWD/build-$cpu/pctswap"
export PCTSWAP_LAUNCHER="$PWD/build/tests/qemu_launcher ${qemu[*]}"
build/tests/e2e_tests --gtest_filter="-$skipped"
# The faults of the input file and of standard output reach a native twin of
# pctswap through a preloaded library, which a program under qemu cannot load:
# those cases run only natively.
build/tests/e2e_fault_tests \
  --gtest_filter=-FaultTest.ReadFailsPartWay:FaultTest.CloseFailureFollowsTheText:FaultTest.WriteThatFailsOnceEndsTheOutput
