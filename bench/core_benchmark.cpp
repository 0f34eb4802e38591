// Throughput of the core in-process: text mode in, the expander and text mode
// out, over the generated corpora, with the output thrown away. Reports bytes
// of input per second.
#include "corpus.h"
#include "environment.h"
#include "expander.h"
#include "platform/platform.h"
#include "text_mode/output.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <memory>

using namespace pctswap;

namespace {

constexpr std::size_t kCorpusSize = 32 << 20;
constexpr std::size_t kBlockSize = 128 * 1024;

class DiscardOutput : public RawOutput {
public:
  int write_all(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return 0;
  }
};

std::vector<std::string_view> views(const std::vector<std::string> &entries) {
  return std::vector<std::string_view>(entries.begin(), entries.end());
}

// One whole run as the program makes it: a fresh environment index, the
// input fed in blocks, every stage finished.
void run_pipeline(const std::string &input,
                  const std::vector<std::string_view> &entries) {
  DiscardOutput raw;
  TextOutput out(raw);
  Environment environment(entries, platform::fold_case);
  Expander expander(environment, out, false);
  for (std::size_t at = 0; at < input.size(); at += kBlockSize)
    if (!expander.feed(std::string_view(input).substr(at, kBlockSize)))
      break;
  expander.finish();
  out.flush();
}

void measure(benchmark::State &state, const std::string &input,
             const std::vector<std::string> &environment) {
  std::vector<std::string_view> entries = views(environment);
  for (auto _ : state)
    run_pipeline(input, entries);
  state.SetBytesProcessed(std::int64_t(state.iterations()) *
                          std::int64_t(input.size()));
}

const std::string &dense() {
  static const std::string corpus = bench::make_template(
      kCorpusSize, bench::Style::percent, bench::LineEnds::mixed);
  return corpus;
}

// The plain corpus with the given line ends, made once.
const std::string &plain(bench::LineEnds line_ends) {
  static std::string corpora[3];
  std::string &corpus = corpora[static_cast<int>(line_ends)];
  if (corpus.empty())
    corpus = bench::make_template(kCorpusSize, bench::Style::plain, line_ends);
  return corpus;
}

void BM_Dense(benchmark::State &state) {
  measure(state, dense(), bench::template_environment());
  // Every percent sign of the template belongs to a reference.
  state.counters["references"] =
      static_cast<double>(std::count(dense().begin(), dense().end(), '%') / 2);
}

void BM_DenseWithExtraEnvironment(benchmark::State &state) {
  std::vector<std::string> environment = bench::template_environment();
  for (std::string &entry : bench::extra_environment(10000))
    environment.push_back(std::move(entry));
  measure(state, dense(), environment);
}

void BM_Plain(benchmark::State &state) {
  measure(state, plain(bench::LineEnds::mixed), bench::template_environment());
}

void BM_PlainCrLf(benchmark::State &state) {
  measure(state, plain(bench::LineEnds::crlf), bench::template_environment());
}

void BM_PlainLf(benchmark::State &state) {
  measure(state, plain(bench::LineEnds::lf), bench::template_environment());
}

const std::string &distinct_names() {
  static const std::string corpus =
      bench::make_distinct_names(kCorpusSize / 10, true);
  return corpus;
}

void BM_DistinctNames(benchmark::State &state) {
  measure(state, distinct_names(), bench::template_environment());
}

// Lookups that miss, among 10,000 more variables whose names share a shape:
// the index must spread them as well as random ones.
void BM_DistinctNamesAmong(benchmark::State &state, bench::NameShape shape) {
  std::vector<std::string> environment = bench::template_environment();
  for (std::string &entry : bench::shaped_environment(shape, 10000))
    environment.push_back(std::move(entry));
  measure(state, distinct_names(), environment);
}

// Short lines, as seq writes them, and nothing but empty lines: many LFs to
// a step.
void BM_ShortLines(benchmark::State &state) {
  static const std::string corpus = bench::make_numbered_lines(4 << 20);
  measure(state, corpus, bench::template_environment());
}

void BM_EmptyLines(benchmark::State &state) {
  static const std::string corpus = bench::make_empty_lines(kCorpusSize / 4);
  measure(state, corpus, bench::template_environment());
}

// Lone percent signs before a space beside the references, as
// configuration files have them.
void BM_LonePercents(benchmark::State &state) {
  static const std::string corpus = bench::make_lone_percents(kCorpusSize);
  measure(state, corpus, bench::template_environment());
}

void BM_Head(benchmark::State &state) {
  static const std::string corpus = dense().substr(0, 1024);
  measure(state, corpus, bench::template_environment());
}

void BM_Unterminated(benchmark::State &state) {
  static const std::string corpus = bench::make_unterminated(kCorpusSize);
  measure(state, corpus, bench::template_environment());
}

} // namespace

BENCHMARK(BM_Dense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseWithExtraEnvironment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCrLf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctNames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DistinctNamesAmong, numbered, bench::NameShape::numbered)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DistinctNamesAmong, shared_prefix,
                  bench::NameShape::shared_prefix)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DistinctNamesAmong, shared_suffix,
                  bench::NameShape::shared_suffix)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DistinctNamesAmong, random, bench::NameShape::random)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LonePercents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Head)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unterminated)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  platform::prepare_process();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
