#!/usr/bin/env bash
# Measures whole pctswap processes against cat and the tools a user would
# otherwise pick (envsubst, a perl one-liner, unix2dos), and writes
# bench/results.md (the targets, met or not) and bench/results.svg (each
# tool's time on each corpus).
#
# Every figure comes from bench/alternate, which runs the commands of one
# comparison in turn, round after round, with their output through a pipe
# into another process, and reports medians. A ratio compares two commands
# of the same run, so the machine's noise moves both sides alike. The corpora
# are generated under build-bench/corpus (about 1.3 GB, ignored by git).
#
# Usage: bench/compare.sh [MEBIBYTES]   (the templates' size, 256 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/packages.sh

size_mib=${1:-256}
rounds=${PCTSWAP_BENCH_ROUNDS:-15}
slow_rounds=${PCTSWAP_BENCH_SLOW_ROUNDS:-7}
start_rounds=2001
build=$root/build-bench
corpus=$build/corpus
work=$build/compare

need_packages cmake g++ libbenchmark-dev gnuplot-nox dos2unix gettext-base \
  perl python3

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPCTSWAP_BUILD_TESTS=OFF \
  -DPCTSWAP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
pctswap=$build/pctswap
alternate=$build/bench/alternate

mkdir -p "$corpus" "$work"
"$build/bench/make_corpus" "$corpus" "$size_mib"
cd "$corpus"

# measure NAME [-i INPUT] [-e ENTRIES]... ROUNDS COMMAND [-- COMMAND]...: one
# run of alternate (a command may begin with -e ENTRIES of its own); a line
# of medians per command in $work/NAME.txt. Every process sees exactly the
# variables the templates use, in the machine's usual UTF-8 locale, and those
# of the -e files.
measure() {
  local name=$1
  shift
  echo "== $name" >&2
  "$alternate" -e env.txt "$@" >"$work/$name.txt"
}

# The same expansion as pctswap's, case ignored, with CR LF line ends out.
perl_expand='BEGIN { %E = map { lc($_) => $ENV{$_} } keys %ENV }
s{%([^% \0]*)%}{exists $E{lc $1} ? $E{lc $1} : "%$1%"}ge; s/\r?\n\z/\r\n/'

measure crlf "$rounds" cat plain_crlf.txt -- "$pctswap" plain_crlf.txt
measure mixed "$rounds" cat plain.txt -- "$pctswap" plain.txt
measure dense "$rounds" "$pctswap" plain.txt -- "$pctswap" dense.txt \
  -- cat dense.txt
measure lone "$rounds" cat lone.txt -- "$pctswap" lone.txt
measure envsubst -i dollar.txt "$slow_rounds" envsubst -- "$pctswap" dense.txt
measure perl "$slow_rounds" perl -pe "$perl_expand" dense.txt \
  -- "$pctswap" dense.txt
measure unix2dos -i plain.txt "$slow_rounds" unix2dos -- "$pctswap" plain.txt
# The one variable of env_one.txt, named with eight characters like the
# references, makes each of them a lookup that misses; without it, no name
# is looked up (see shapes below).
measure distinct "$rounds" "$pctswap" distinct_plain.txt \
  -- -e env_one.txt "$pctswap" distinct.txt
# Lookups that miss, with 10,000 more variables of each shape, against none
# more. With none, the references' names of eight letters are longer than
# every variable's and are not looked up at all; the one variable of
# env_one.txt, named with eight characters, makes them lookups in a small
# index.
measure shapes "$rounds" "$pctswap" distinct.txt \
  -- -e env_one.txt "$pctswap" distinct.txt \
  -- -e env_numbered.txt "$pctswap" distinct.txt \
  -- -e env_prefix.txt "$pctswap" distinct.txt \
  -- -e env_suffix.txt "$pctswap" distinct.txt \
  -- -e env_random.txt "$pctswap" distinct.txt
measure twins 101 -e env_renamed.txt "$pctswap" head.txt \
  -- -e env_twins.txt "$pctswap" head.txt
measure long_env -e env_long.txt 11 cat head.txt -- "$pctswap" head.txt
# Start-up, with the tools that expand the template too: envsubst reads the
# first 1 KiB of the template's ${NAME} twin.
head -c 1024 dollar.txt >head_dollar.txt
measure head -i head_dollar.txt "$start_rounds" cat head.txt \
  -- "$pctswap" head.txt -- perl -pe "$perl_expand" head.txt -- envsubst
measure extra_env "$rounds" "$pctswap" dense.txt \
  -- -e env_extra.txt "$pctswap" dense.txt
measure extra_env_memory -e env_extra.txt 5 cat dense.txt -- "$pctswap" dense.txt
measure unterminated 5 cat unterminated.txt -- "$pctswap" unterminated.txt
measure lines "$rounds" cat lines.txt -- "$pctswap" lines.txt
measure empty_lines "$rounds" cat empty_lines.txt -- "$pctswap" empty_lines.txt

echo "== core throughput in-process" >&2
mapfile -t base <env.txt
env -i "${base[@]}" "$build/bench/pctswap_benchmark" --benchmark_format=json \
  --benchmark_out="$work/core.json" --benchmark_out_format=json >/dev/null

cd "$root"
python3 bench/report.py "$work" "$size_mib" "$rounds" "$slow_rounds" \
  "$start_rounds" bench/results.md bench/results.dat "$work/subtitle.txt"
gnuplot -e "data='bench/results.dat'; output='bench/results.svg'" \
  -e "title='Time to filter $size_mib MiB and to start on 1 KiB, the output read through a pipe'" \
  -e "subtitle='$(cat "$work/subtitle.txt")'" \
  bench/results.gp
rm bench/results.dat
cat bench/results.md
