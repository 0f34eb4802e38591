#!/usr/bin/env bash
# The statically linked program in its tarball, for x86_64, or for aarch64
# built with the cross compiler and run under qemu-user: made twice by the
# preset's cpack, in different folders one after the other, and the same
# byte for byte; one folder holding pctswap, its manual page, a README of
# its own and LICENSE; the program a static PIE, hardened as the packages'
# programs are, as far as a static program can be (CONTRIBUTING.md,
# Packages); and the end-to-end suites, built natively in build/, passing
# against the program unpacked.
# Usage: .ci/static.sh x86_64|aarch64
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

cpu=$1
need_packages cmake g++ libgtest-dev locales devscripts python3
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
  cmake --preset "$preset" -B "$1" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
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
# The README is the tarball's own: it sends its reader to no file that the
# tarball lacks, as the repository's README.md would.
readme=$scratch/$folder/README
if grep -nE 'README\.md|CONTRIBUTING|bench/|\]\(' "$readme"; then
  echo "$folder/README names the files above, which the tarball lacks" >&2
  exit 1
fi
program=$scratch/$folder/pctswap
# A static PIE: no program interpreter (ld.so) and no library to load, and
# a position-independent program that the kernel places at random.
if readelf --program-headers "$program" | grep -E ' INTERP '; then
  echo "$program asks for a program interpreter: it is linked dynamically" >&2
  exit 1
fi
if readelf --dynamic "$program" | grep -E '\(NEEDED\)'; then
  echo "$program loads the libraries above: it is linked dynamically" >&2
  exit 1
fi
if ! readelf --file-header "$program" | grep -E ' Type: +DYN ' >/dev/null ||
  ! readelf --dynamic "$program" | grep -E '\(FLAGS_1\).* PIE' >/dev/null; then
  echo "$program is not position-independent" >&2
  exit 1
fi
# Read-only relocations bound at start-up. hardening-check takes a static
# PIE for a shared library, and says so without failing: it knows a program
# by the header of the program headers, which ld writes only beside an
# interpreter; the PIE is checked above instead. It sees a stack protector
# only in calls into a shared C library: the stack protector and
# _FORTIFY_SOURCE are checked in every compile of the program instead. The
# fortify and control-flow lines are ignored as for the .deb (.ci/dist.sh).
hardening-check --nostackprotector --nofortify --nocfprotection "$program"
/usr/bin/python3 .ci/check_compile_flags.py \
  "$scratch/first/compile_commands.json" -fstack-protector-strong \
  -D_FORTIFY_SOURCE=2

cmake -S . -B build -DPCTSWAP_BUILD_TESTS=ON
cmake --build build -j2 --target e2e_tests e2e_fault_tests qemu_launcher
export PCTSWAP_EXE=$program PCTSWAP_REQUIRE_LOCALES=1
if [ "$cpu" = x86_64 ]; then
  # Where the kernel places programs at random, two runs find the program's
  # first page at two addresses.
  first_page() { "$program" /proc/self/maps | grep -m1 -F "$program"; }
  if [ "$(cat /proc/sys/kernel/randomize_va_space)" != 0 ] &&
    [ "$(first_page)" = "$(first_page)" ]; then
    echo "$program lies at the same address in two runs" >&2
    exit 1
  fi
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
