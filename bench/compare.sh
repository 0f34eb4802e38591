#!/usr/bin/env bash
# Measures whole pctswap processes against the tools a user would otherwise
# pick (envsubst, a perl one-liner, unix2dos, cat) and writes the outcome to
# bench/results.md (a table) and bench/results.svg (a bar chart).
#
# Every figure is a ratio against the peer measured in the same hyperfine
# run, so a noisy machine moves both sides alike. The corpora are generated
# under build-bench/corpus (about 1 GB, ignored by git).
#
# Usage: bench/compare.sh [MEBIBYTES]   (corpus size, 256 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/packages.sh

size_mib=${1:-256}
build=$root/build-bench
corpus=$build/corpus
work=$build/compare
runs=${PCTSWAP_BENCH_RUNS:-15}
slow_runs=${PCTSWAP_BENCH_SLOW_RUNS:-7}

need_packages cmake g++ libbenchmark-dev hyperfine gnuplot-nox dos2unix \
  gettext-base time perl python3

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPCTSWAP_BUILD_TESTS=OFF \
  -DPCTSWAP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
pctswap=$build/pctswap

mkdir -p "$corpus" "$work"
"$build/bench/make_corpus" "$corpus" "$size_mib"
cd "$corpus"

# Every process sees the same small environment, the one the templates name,
# in the machine's usual UTF-8 locale.
mapfile -t environment <env.txt
run_clean() { env -i "${environment[@]}" "$@"; }

# The extra-variables measure needs more environment than one hyperfine
# command line may hold, so both of its sides start through a helper that
# reads it from files.
with_env=$build/bench/run_with_env

# The same expansion as pctswap's, case ignored, with CR LF line ends out.
perl_expand='BEGIN { %E = map { lc($_) => $ENV{$_} } keys %ENV }
s{%([^% \0]*)%}{exists $E{lc $1} ? $E{lc $1} : "%$1%"}ge; s/\r?\n\z/\r\n/'

# compare NAME RUNS HYPERFINE-OPTION... -- PEER PCTSWAP: one hyperfine run of
# the peer and pctswap, its results in $work/NAME.json.
compare() {
  local name=$1 count=$2
  shift 2
  local options=()
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  echo "== $name" >&2
  run_clean hyperfine --style basic --warmup 1 --runs "$count" \
    "${options[@]}" --export-json "$work/$name.json" "$1" "$2" >&2
}

compare envsubst "$slow_runs" -- 'envsubst <dollar.txt' "$pctswap dense.txt"
compare perl "$slow_runs" -N -- "perl -pe '$perl_expand' dense.txt" \
  "$pctswap dense.txt"
compare unix2dos "$slow_runs" -- 'unix2dos <plain.txt' "$pctswap plain.txt"
compare cat_pipe "$runs" -N --output=pipe -- 'cat plain.txt' \
  "$pctswap plain.txt"
compare extra_env "$runs" -N -- \
  "$with_env env.txt -- $pctswap dense.txt" \
  "$with_env env.txt env_extra.txt -- $pctswap dense.txt"

echo "== cpu time on the 1 KiB template" >&2
run_clean "$build/bench/cpu_time" 2000 cat head.txt -- "$pctswap" head.txt \
  >"$work/cpu_time.txt"

# Peak resident set size in KiB, the median of five runs. ENTRY=value
# arguments before the command are its environment.
peak_rss() {
  for _ in 1 2 3 4 5; do
    env -i "$@" 2>&1 >/dev/null | tail -n 1
  done | sort -n | sed -n 3p
}
echo "== peak memory" >&2
mapfile -t extra_environment <env_extra.txt
measured=(/usr/bin/time -f %M "$pctswap")
{
  echo "cat $(peak_rss "${environment[@]}" /usr/bin/time -f %M cat dense.txt)"
  for file in dense plain head unterminated; do
    echo "$file $(peak_rss "${environment[@]}" "${measured[@]}" $file.txt)"
  done
  echo "extra_env $(peak_rss "${environment[@]}" "${extra_environment[@]}" \
    "${measured[@]}" dense.txt)"
  echo "cat_extra_env $(peak_rss "${environment[@]}" "${extra_environment[@]}" \
    /usr/bin/time -f %M cat dense.txt)"
} >"$work/rss.txt"

echo "== core throughput in-process" >&2
run_clean "$build/bench/pctswap_benchmark" --benchmark_format=json \
  --benchmark_out="$work/core.json" --benchmark_out_format=json >/dev/null

cd "$root"
python3 bench/report.py "$work" "$size_mib" bench/results.md bench/results.dat
gnuplot -e "data='bench/results.dat'; output='bench/results.svg'" \
  bench/results.gp
rm bench/results.dat
cat bench/results.md
