// The corpora that pctswap is measured on, generated from a fixed seed so that
// every run and every machine sees the same bytes.
#ifndef PCTSWAP_BENCH_CORPUS_H
#define PCTSWAP_BENCH_CORPUS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pctswap::bench {

// How references are spelled in a generated template.
enum class Style {
  percent, // %Name%, as pctswap reads them
  dollar,  // ${Name}, as envsubst reads them
  plain,   // the same lines with every percent sign left out
};

// A template of about size bytes, cut at a line end: 40% configuration lines
// with two references each (defined and undefined names in mixed case, CR LF
// ends), 40% prose lines (LF ends) and 20% "echo %USER% was here at %TIME%"
// lines.
std::string make_template(std::size_t size, Style style);

// One percent sign followed by size letters: a reference that never closes.
std::string make_unterminated(std::size_t size);

// The variables the templates refer to, as NAME=value entries; TIME and the
// names beginning with NOT_ are left undefined on purpose.
std::vector<std::string> template_environment();

// count more entries, none of them named in the templates.
std::vector<std::string> extra_environment(std::size_t count);

} // namespace pctswap::bench

#endif
