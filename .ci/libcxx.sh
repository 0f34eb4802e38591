#!/usr/bin/env bash
# The release build with Clang and libc++, the C++ library of macOS and
# FreeBSD, with every test. GoogleTest is built from its source there, as
# Debian's is built against libstdc++.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake clang libc++-dev libc++abi-dev googletest

cmake --preset libcxx
cmake --build build-libcxx -j2
ctest --test-dir build-libcxx --output-on-failure
