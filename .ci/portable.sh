#!/usr/bin/env bash
# The portable code, which CPUs without SSE2 run, built here with
# PCTSWAP_SIMD=OFF: every test against it, and the fuzzer over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ libgtest-dev clang-14 libclang-rt-14-dev locales

cmake --preset portable
cmake --build build-portable -j2
PCTSWAP_REQUIRE_LOCALES=1 ctest --test-dir build-portable --output-on-failure

cmake --preset fuzz-portable
cmake --build build-fuzz-portable -j2
ctest --test-dir build-fuzz-portable --output-on-failure
