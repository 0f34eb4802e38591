// Writes the comparison corpora into a folder:
//   dense.txt           the reference-dense template, LF and CR LF lines
//   plain.txt           the same with every percent sign left out
//   plain_crlf.txt      the plain text with CR LF ends on every line
//   dollar.txt          the template with ${NAME} references, for envsubst
//   head.txt            the template's first 1 KiB
//   lone.txt            a configuration file with lone percent signs
//   unterminated.txt    one percent sign and 64 MiB of letters
//   lines.txt           the numbers 1 to 20 million, one a line (169 MB)
//   empty_lines.txt     64 MiB of LFs
//   distinct.txt        references to different names, none defined
//   distinct_plain.txt  the same without its percent signs
//   env.txt             the variables the templates use, one NAME=value a line
//   env_extra.txt       10,000 more variables
//   env_one.txt         one variable named with eight characters
//   env_numbered.txt    10,000 variables VAR00000 to VAR09999
//   env_prefix.txt      10,000 variables of one long prefix
//   env_suffix.txt      10,000 variables of one long suffix
//   env_random.txt      10,000 variables of random names
//   env_twins.txt       two case twins of 30 KB full of "="
//   env_renamed.txt     the same with the second twin renamed
//   env_long.txt        fifteen entries of 120 KB full of "="
// Usage: make_corpus FOLDER [MEBIBYTES]
// The templates are MEBIBYTES long (256 by default); the distinct names are
// 6.3 million for 256, the numbered lines 20 million and the empty ones a
// quarter of the templates' size, and as many in proportion for other
// sizes.
#include "corpus.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pctswap::bench;

namespace {

bool write_file(const std::string &path, const std::string &bytes) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

std::string lines(const std::vector<std::string> &entries) {
  std::string out;
  for (const std::string &entry : entries)
    out += entry + '\n';
  return out;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_corpus FOLDER [MEBIBYTES]\n");
    return 2;
  }
  std::string folder = std::string(argv[1]) + '/';
  std::size_t mebibytes = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 256;
  std::size_t size = mebibytes << 20;
  std::size_t distinct_names = 6300000 * mebibytes / 256;

  struct File {
    const char *name;
    std::string (*make)(std::size_t size, std::size_t names);
  };
  const File files[] = {
      {"dense.txt",
       [](std::size_t size, std::size_t) {
         return make_template(size, Style::percent, LineEnds::mixed);
       }},
      {"head.txt",
       [](std::size_t, std::size_t) {
         return make_template(1024, Style::percent, LineEnds::mixed)
             .substr(0, 1024);
       }},
      {"plain.txt",
       [](std::size_t size, std::size_t) {
         return make_template(size, Style::plain, LineEnds::mixed);
       }},
      {"plain_crlf.txt",
       [](std::size_t size, std::size_t) {
         return make_template(size, Style::plain, LineEnds::crlf);
       }},
      {"dollar.txt",
       [](std::size_t size, std::size_t) {
         return make_template(size, Style::dollar, LineEnds::mixed);
       }},
      {"lone.txt",
       [](std::size_t size, std::size_t) { return make_lone_percents(size); }},
      {"unterminated.txt",
       [](std::size_t, std::size_t) { return make_unterminated(64 << 20); }},
      {"lines.txt",
       [](std::size_t size, std::size_t) {
         return make_numbered_lines(20000000 * (size >> 20) / 256);
       }},
      {"empty_lines.txt",
       [](std::size_t size, std::size_t) {
         return make_empty_lines(size / 4);
       }},
      {"distinct.txt",
       [](std::size_t, std::size_t names) {
         return make_distinct_names(names, true);
       }},
      {"distinct_plain.txt",
       [](std::size_t, std::size_t names) {
         return make_distinct_names(names, false);
       }},
      {"env.txt",
       [](std::size_t, std::size_t) { return lines(template_environment()); }},
      {"env_extra.txt",
       [](std::size_t, std::size_t) {
         return lines(extra_environment(10000));
       }},
      {"env_one.txt",
       [](std::size_t, std::size_t) { return lines({"BENCH_01=/opt/one"}); }},
      {"env_numbered.txt",
       [](std::size_t, std::size_t) {
         return lines(shaped_environment(NameShape::numbered, 10000));
       }},
      {"env_prefix.txt",
       [](std::size_t, std::size_t) {
         return lines(shaped_environment(NameShape::shared_prefix, 10000));
       }},
      {"env_suffix.txt",
       [](std::size_t, std::size_t) {
         return lines(shaped_environment(NameShape::shared_suffix, 10000));
       }},
      {"env_random.txt",
       [](std::size_t, std::size_t) {
         return lines(shaped_environment(NameShape::random, 10000));
       }},
      {"env_twins.txt",
       [](std::size_t, std::size_t) {
         return lines(equals_environment(30000, true));
       }},
      {"env_renamed.txt",
       [](std::size_t, std::size_t) {
         return lines(equals_environment(30000, false));
       }},
      {"env_long.txt",
       [](std::size_t, std::size_t) {
         return lines(long_environment(15, 120000));
       }},
  };
  for (const File &file : files)
    if (!write_file(folder + file.name, file.make(size, distinct_names)))
      return 1;
  return 0;
}
