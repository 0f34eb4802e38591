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

// How a generated template ends its lines.
enum class LineEnds {
  mixed, // CR LF on configuration lines, LF on the others
  crlf,  // CR LF on every line, as a file written on Windows has
  lf,    // LF on every line, as a file written on Unix has
};

// A template of about size bytes, cut at a line end, as dense in references
// as real ones: configuration lines with two references each (defined and
// undefined names in mixed case), "echo %USER% was here at %TIME%" lines,
// prose lines with one reference and plain prose lines; nine lines in ten
// hold a reference.
std::string make_template(std::size_t size, Style style, LineEnds line_ends);

// A configuration file of about size bytes, cut at a line end, with LF
// lines: one line in five holds a lone percent sign followed by a space
// ("cpu=50% of the host", "discount: 10% off"), one in five a reference, and
// the rest none.
std::string make_lone_percents(std::size_t size);

// References to count different names of eight letters, none of them
// defined, eight to a line with CR LF ends; with percent false, the same
// text without its percent signs.
std::string make_distinct_names(std::size_t count, bool percent);

// One percent sign followed by size letters: a reference that never closes.
std::string make_unterminated(std::size_t size);

// The numbers 1 to count, one a line, as seq writes them: short LF lines.
std::string make_numbered_lines(std::size_t count);

// count LFs: nothing but empty lines.
std::string make_empty_lines(std::size_t count);

// The variables the templates refer to, as NAME=value entries; TIME and the
// names beginning with NOT_ are left undefined on purpose.
std::vector<std::string> template_environment();

// count more entries, none of them named in the templates.
std::vector<std::string> extra_environment(std::size_t count);

// How the names of many variables resemble each other, as real environments
// have them.
enum class NameShape {
  numbered,      // VAR00000, VAR00001, ...: differ in their last characters
  shared_prefix, // CI_PIPELINE_VARIABLE_0, ...: hundreds of CI variables
  shared_suffix, // SVC0_SERVICE_HOST, ...: service variables
  random,        // eight random letters and digits
};

// count entries whose names have the given shape; none of them is named in
// the templates or by make_distinct_names, which has letters only.
std::vector<std::string> shaped_environment(NameShape shape, std::size_t count);

// Two entries of size bytes that are case twins, "X" and "x" each followed
// by nothing but "=": every prefix that ends before an "=" is a name. With
// twins false, the second is named "y" instead.
std::vector<std::string> equals_environment(std::size_t size, bool twins);

// count entries of size bytes each, a short name followed by "=" only.
std::vector<std::string> long_environment(std::size_t count, std::size_t size);

} // namespace pctswap::bench

#endif
