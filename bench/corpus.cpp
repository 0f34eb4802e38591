// Template generation: a small xorshift generator picks lines and words, so
// the corpora need no data files and stay the same from run to run.
#include "corpus.h"

#include <cstdint>
#include <string>

namespace pctswap::bench {
namespace {

class Random {
public:
  std::uint32_t below(std::uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ % n);
  }
  template <std::size_t N> const char *pick(const char *const (&items)[N]) {
    return items[below(N)];
  }

private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

const char *const kKeys[] = {"path", "include", "lib_dir",  "temp",
                             "home", "cache",   "log_file", "data"};
const char *const kDefined[] = {"Path", "PATH", "path", "Home", "HOME",
                                "User", "user", "Temp", "TEMP", "Lang"};
const char *const kUndefined[] = {"NOT_SET", "Not_Defined", "not_here",
                                  "NOT_A_VARIABLE"};
const char *const kDirs[] = {"bin", "lib", "share", "etc", "var\\log", "tmp"};
const char *const kWords[] = {
    "the",    "quick", "brown",    "fox",   "jumps",  "over",  "lazy",
    "dog",    "while", "template", "files", "render", "value", "of",
    "every",  "line",  "in",       "a",     "build",  "step",  "without",
    "change", "and",   "output",   "goes",  "on",     "to",    "disk"};

void add_reference(std::string &out, const char *name, Style style) {
  switch (style) {
  case Style::percent:
    out += '%';
    out += name;
    out += '%';
    break;
  case Style::dollar:
    out += "${";
    out += name;
    out += '}';
    break;
  case Style::plain:
    out += name;
    break;
  }
}

void add_config_line(std::string &out, Random &random, Style style) {
  out += random.pick(kKeys);
  out += std::to_string(random.below(100));
  out += " = ";
  add_reference(out, random.pick(kDefined), style);
  out += '\\';
  out += random.pick(kDirs);
  out += ';';
  add_reference(out, random.pick(kUndefined), style);
  out += "\r\n";
}

void add_prose_line(std::string &out, Random &random) {
  std::size_t words = 8 + random.below(8);
  for (std::size_t i = 0; i < words; ++i) {
    if (i != 0)
      out += ' ';
    out += random.pick(kWords);
  }
  out += ".\n";
}

void add_echo_line(std::string &out, Style style) {
  out += "echo ";
  add_reference(out, "USER", style);
  out += " was here at ";
  add_reference(out, "TIME", style);
  out += '\n';
}

} // namespace

std::string make_template(std::size_t size, Style style) {
  std::string out;
  out.reserve(size + 256);
  Random random;
  while (out.size() < size) {
    std::uint32_t kind = random.below(10);
    if (kind < 4)
      add_config_line(out, random, style);
    else if (kind < 8)
      add_prose_line(out, random);
    else
      add_echo_line(out, style);
  }
  std::size_t last_line_end = out.rfind('\n', size - 1);
  out.resize(last_line_end == std::string::npos ? size : last_line_end + 1);
  return out;
}

std::string make_unterminated(std::size_t size) {
  std::string out(size + 1, 'x');
  out[0] = '%';
  for (std::size_t i = 1; i <= size; ++i)
    out[i] = static_cast<char>('a' + i % 26);
  return out;
}

std::vector<std::string> template_environment() {
  return {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/home/bench", "USER=bench",
          "TEMP=/tmp", "LANG=C.UTF-8"};
}

std::vector<std::string> extra_environment(std::size_t count) {
  std::vector<std::string> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    entries.push_back("Bench_Extra_" + std::to_string(i) + "=/opt/extra/" +
                      std::to_string(i) + "/bin:/usr/lib/extra");
  return entries;
}

} // namespace pctswap::bench
