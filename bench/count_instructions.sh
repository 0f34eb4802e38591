#!/usr/bin/env bash
# Counts the instructions that pctswap executes on 4 MiB corpora, with
# valgrind's callgrind, and what each reference of the dense template costs
# beyond its text: the count on the template less the count on the same text
# without its percent signs, divided by the references. A count does not
# move with the machine's load, so two programs compare in any run: give a
# second program to see both side by side.
#
# Every run sees exactly the variables of the templates (env.txt), and the
# few that valgrind adds, whose long names make every reference a lookup.
#
# Usage: bench/count_instructions.sh [PCTSWAP [OTHER_PCTSWAP]]
#        (default: the program of build-bench, built here)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/packages.sh

need_packages cmake g++ libbenchmark-dev valgrind

build=$root/build-bench
corpus=$build/corpus-4
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPCTSWAP_BUILD_TESTS=OFF \
  -DPCTSWAP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
programs=()
for program in "${@:-$build/pctswap}"; do
  programs+=("$(realpath "$program")")
done
mkdir -p "$corpus"
"$build/bench/make_corpus" "$corpus" 4
cd "$corpus"
mapfile -t base <env.txt
mapfile -t one <env_one.txt

# count PROGRAM FILE [ENTRY]...: the instructions of one run.
count() {
  local program=$1 file=$2
  shift 2
  env -i "${base[@]}" "$@" valgrind --tool=callgrind \
    --callgrind-out-file=/dev/null "$program" "$file" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

references=$(($(tr -cd % <dense.txt | wc -c) / 2))
number=0 column=0
for program in "${programs[@]}"; do
  echo "program $((++number)): $program"
done
printf '%-40s' "corpus"
for program in "${programs[@]}"; do
  printf ' %15s' "program $((++column))"
done
echo
for file in dense.txt plain.txt plain_crlf.txt lines.txt empty_lines.txt \
  lone.txt distinct.txt distinct_plain.txt; do
  printf '%-40s' "$file"
  for program in "${programs[@]}"; do
    if [ "$file" = distinct.txt ]; then
      printf ' %15s' "$(count "$program" "$file" "${one[@]}")"
    else
      printf ' %15s' "$(count "$program" "$file")"
    fi
  done
  echo
done
printf '%-40s' "per reference beyond its text ($references)"
for program in "${programs[@]}"; do
  dense=$(count "$program" dense.txt)
  plain=$(count "$program" plain.txt)
  printf ' %15s' "$(((dense - plain) / references))"
done
echo
