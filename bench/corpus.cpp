// Template generation: a small xorshift generator picks lines and words, so
// the corpora need no data files and stay the same from run to run.
#include "corpus.h"

#include <cstdint>
#include <string>

namespace pctswap::bench {
namespace {

// Xorshift generator over 64 bits of state: every Random starts from the same fixed seed, so each
// sequence of calls gives the same numbers on every run and machine.
class Random {
public:
  // Three shift-and-xor steps advance the state, then the remainder by n gives a value from 0 to n
  // - 1; n must be above zero.
  std::uint32_t below(std::uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ % n);
  }
  // N is taken from the array's type, so any element of the array can be drawn.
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

// With Style::plain only the name is written, so the plain corpora keep the same words as the
// percent ones, without their signs.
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

void end_line(std::string &out, bool crlf) { out += crlf ? "\r\n" : "\n"; }

// Example line: "include42 = %HOME%\bin;%NOT_SET%", with one defined and one undefined reference.
void add_config_line(std::string &out, Random &random, Style style) {
  out += random.pick(kKeys);
  out += std::to_string(random.below(100));
  out += " = ";
  add_reference(out, random.pick(kDefined), style);
  out += '\\';
  out += random.pick(kDirs);
  out += ';';
  add_reference(out, random.pick(kUndefined), style);
}

// Words, and with one_reference a defined name among them.
void add_prose_line(std::string &out, Random &random, Style style,
                    bool one_reference) {
  // Between 6 and 13 words. reference_at is drawn even without one_reference, so both kinds of
  // prose line take the same draws from the generator.
  std::size_t words = 6 + random.below(8);
  std::size_t reference_at = random.below(static_cast<std::uint32_t>(words));
  for (std::size_t i = 0; i < words; ++i) {
    if (i != 0)
      out += ' ';
    if (one_reference && i == reference_at)
      add_reference(out, random.pick(kDefined), style);
    else
      out += random.pick(kWords);
  }
  out += '.';
}

void add_echo_line(std::string &out, Style style) {
  out += "echo ";
  add_reference(out, "USER", style);
  out += " was here at ";
  add_reference(out, "TIME", style);
}

} // namespace

std::string make_template(std::size_t size, Style style, LineEnds line_ends) {
  std::string out;
  out.reserve(size + 256);
  Random random;
  while (out.size() < size) {
    // Of the 20 kinds, 0 to 6 are configuration lines, 7 to 10 echo lines, 11 to 17 prose with a
    // reference and 18 to 19 plain prose: 18 in 20 lines hold a reference.
    std::uint32_t kind = random.below(20);
    bool crlf = line_ends == LineEnds::crlf;
    if (kind < 7) {
      add_config_line(out, random, style);
      // Configuration lines end in CR LF under both mixed and crlf; the other kinds only under
      // crlf.
      crlf = line_ends != LineEnds::lf;
    } else if (kind < 11) {
      add_echo_line(out, style);
    } else {
      add_prose_line(out, random, style, kind < 18);
    }
    end_line(out, crlf);
  }
  // Finds the last LF before index size, so the result is at most size bytes and ends at a line
  // end. Without any LF in range it is cut to exactly size bytes.
  std::size_t last_line_end = out.rfind('\n', size - 1);
  out.resize(last_line_end == std::string::npos ? size : last_line_end + 1);
  return out;
}

std::string make_lone_percents(std::size_t size) {
  const char *const kShares[] = {"cpu=", "memory_limit = ", "discount: ",
                                 "progress "};
  const char *const kAfter[] = {"of the host", "off", "done", "max"};
  std::string out;
  out.reserve(size + 256);
  Random random;
  while (out.size() < size) {
    // Draw 0 (one in five) gives a lone percent sign, e.g. "cpu=50% of the host"; draw 1 a prose
    // line with a reference; draws 2 to 4 plain prose.
    switch (random.below(5)) {
    case 0:
      out += random.pick(kShares);
      out += std::to_string(random.below(100));
      out += "% ";
      out += random.pick(kAfter);
      break;
    case 1:
      add_prose_line(out, random, Style::percent, true);
      break;
    default:
      add_prose_line(out, random, Style::percent, false);
      break;
    }
    out += '\n';
  }
  std::size_t last_line_end = out.rfind('\n', size - 1);
  out.resize(last_line_end == std::string::npos ? size : last_line_end + 1);
  return out;
}

std::string make_distinct_names(std::size_t count, bool percent) {
  std::string out;
  // Eight letters, two percent signs and one separator make 11 bytes a name; the CR LF on every
  // eighth name adds one byte more.
  out.reserve(count * 11);
  Random random;
  for (std::size_t i = 0; i < count; ++i) {
    if (percent)
      out += '%';
    for (int letter = 0; letter < 8; ++letter) {
      std::uint32_t pick = random.below(52);
      out += static_cast<char>(pick < 26 ? 'a' + pick : 'A' + pick - 26);
    }
    if (percent)
      out += '%';
    // The eighth name of each group ends its line with CR LF; the rest are followed by a space.
    out += i % 8 == 7 ? "\r\n" : " ";
  }
  return out;
}

std::string make_unterminated(std::size_t size) {
  // size + 1 bytes: the percent sign, then letters that cycle from 'b' (i = 1) through the
  // alphabet, so every 'x' of the fill is overwritten.
  std::string out(size + 1, 'x');
  out[0] = '%';
  for (std::size_t i = 1; i <= size; ++i)
    out[i] = static_cast<char>('a' + i % 26);
  return out;
}

std::string make_numbered_lines(std::size_t count) {
  std::string out;
  out.reserve(count * 9);
  for (std::size_t i = 1; i <= count; ++i) {
    out += std::to_string(i);
    out += '\n';
  }
  return out;
}

std::string make_empty_lines(std::size_t count) {
  return std::string(count, '\n');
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

std::vector<std::string> shaped_environment(NameShape shape,
                                            std::size_t count) {
  std::vector<std::string> entries;
  entries.reserve(count);
  Random random;
  for (std::size_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    std::string name;
    switch (shape) {
    case NameShape::numbered:
      // Pads the number to five digits: 42 gives VAR00042; numbers of five digits or more are not
      // padded.
      name = "VAR" +
             std::string(number.size() < 5 ? 5 - number.size() : 0, '0') +
             number;
      break;
    case NameShape::shared_prefix:
      name = "CI_PIPELINE_VARIABLE_" + number;
      break;
    case NameShape::shared_suffix:
      name = "SVC" + number + "_SERVICE_HOST";
      break;
    case NameShape::random:
      // One place holds a digit, so that no name is all letters.
      std::uint32_t digit_at = random.below(8);
      for (std::uint32_t at = 0; at < 8; ++at) {
        std::uint32_t pick = random.below(at == digit_at ? 10 : 36);
        name += static_cast<char>(pick < 10 ? '0' + pick : 'A' + pick - 10);
      }
      break;
    }
    entries.push_back(name + "=/opt/" + number);
  }
  return entries;
}

std::vector<std::string> equals_environment(std::size_t size, bool twins) {
  // Each entry is a one-letter name and size - 1 equals signs, size bytes in all; size must be at
  // least 1.
  return {"X" + std::string(size - 1, '='),
          (twins ? "x" : "y") + std::string(size - 1, '=')};
}

std::vector<std::string> long_environment(std::size_t count, std::size_t size) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "LONG_" + std::to_string(i);
    // Fills with "=" up to size bytes, so size must be at least the name's length.
    entries.push_back(name + std::string(size - name.size(), '='));
  }
  return entries;
}

} // namespace pctswap::bench
