// Writes the comparison corpora into a folder:
//   dense.txt         the reference-dense template
//   plain.txt         the same with every percent sign left out
//   dollar.txt        the same with ${NAME} references, for envsubst
//   head.txt          its first 1 KiB
//   unterminated.txt  one percent sign and 64 MiB of letters
//   env.txt           the variables the templates use, one NAME=value a line
//   env_extra.txt     10,000 more variables
// Usage: make_corpus FOLDER [MEBIBYTES]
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
  std::size_t size = std::size_t(argc == 3 ? std::atoi(argv[2]) : 256) << 20;

  std::string dense = make_template(size, Style::percent, LineEnds::mixed);
  bool ok = write_file(folder + "dense.txt", dense) &&
            write_file(folder + "head.txt", dense.substr(0, 1024));
  dense = std::string();
  ok = ok &&
       write_file(folder + "plain.txt",
                  make_template(size, Style::plain, LineEnds::mixed)) &&
       write_file(folder + "dollar.txt",
                  make_template(size, Style::dollar, LineEnds::mixed)) &&
       write_file(folder + "unterminated.txt", make_unterminated(64 << 20)) &&
       write_file(folder + "env.txt", lines(template_environment())) &&
       write_file(folder + "env_extra.txt", lines(extra_environment(10000)));
  return ok ? 0 : 1;
}
