#!/usr/bin/env bash
# Builds the benchmarks and runs each briefly, so that they keep building
# and running. The figures themselves come from bench/compare.sh, which is
# too slow for CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ libbenchmark-dev

cmake -S . -B build-bench-ci -DPCTSWAP_BUILD_TESTS=OFF \
  -DPCTSWAP_BUILD_BENCHMARKS=ON
cmake --build build-bench-ci -j2
build-bench-ci/bench/pctswap_benchmark --benchmark_min_time=0.01
