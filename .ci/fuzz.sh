#!/usr/bin/env bash
# The fault-finding steps of continuous integration: the whole test suite in
# the sanitized build, the fuzzer over its seed corpus and then for about a
# minute, and the end-to-end cases under valgrind's memcheck. Run from
# .ci/run after the release build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ libgtest-dev clang-14 libclang-rt-14-dev valgrind \
  locales

# AddressSanitizer and UndefinedBehaviorSanitizer over every test. The
# end-to-end tests run the sanitized program, so LeakSanitizer checks each of
# those runs at its exit.
cmake --preset sanitize
cmake --build build-sanitize -j2
PCTSWAP_REQUIRE_LOCALES=1 ctest --test-dir build-sanitize --output-on-failure

# The fuzzer: its test replays the seed corpus, then a bounded run. New inputs
# go to a scratch folder; the repository's corpus is only read.
cmake --preset fuzz
cmake --build build-fuzz -j2
ctest --test-dir build-fuzz --output-on-failure
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build-fuzz/fuzz/pipeline_fuzzer -max_total_time=60 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch" fuzz/corpus

# memcheck over the end-to-end cases. Any error or leak fails the run that
# shows it and leaves a log behind. memcheck replaces malloc only in a
# dynamically linked program, and frees the C++ runtime's own memory at exit
# only when that is a shared library, so this build links both dynamically.
# valgrind adds its own variables to the environment and drops entries
# beginning with "=" or named with bytes beyond ASCII, so the cases that
# compare against an exact environment run only natively and in the
# sanitized build.
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPCTSWAP_STATIC_CXX_RUNTIME=OFF
cmake --build build-valgrind -j2
mkdir "$scratch/valgrind"
export PCTSWAP_EXE="$PWD/build-valgrind/pctswap"
export PCTSWAP_LAUNCHER="valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=all --log-file=$scratch/valgrind/%p.log"
build-valgrind/tests/e2e_tests \
  --gtest_filter=-CliTest.ExpandsWithTheExactEnvironment:CliTest.LetterCaseFollowsTheLocale:CliTest.LetterCaseInLocalesThatHoldCharactersBack:CliTest.LettersBeyondAsciiNeedTheConverterOfTheCharacterSet
build-valgrind/tests/e2e_fault_tests
[ -n "$(ls "$scratch/valgrind")" ] # valgrind did run
if [ -n "$(find "$scratch/valgrind" -type f -size +0)" ]; then
  cat "$scratch/valgrind"/*.log
  exit 1
fi
