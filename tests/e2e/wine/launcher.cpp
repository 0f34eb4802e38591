// Runs a Windows build of pctswap under Wine with exactly the environment and
// arguments that this launcher was given. Wine would otherwise rebuild the
// environment (sorted, HOME and PATH replaced, its own variables added,
// non-ASCII text converted), so everything travels hex-encoded to
// wine_starter.exe, which starts the program with it inside Wine.
//
// Usage: wine_launcher [NAME=VALUE...] WINE STARTER PROGRAM [ARG...]
// The NAME=VALUE words are Wine's own environment, such as WINEPREFIX.
#include "hex_words.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::vector<char *> pointers(std::vector<std::string> &texts) {
  std::vector<char *> result;
  for (std::string &text : texts)
    result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

} // namespace

int main(int argc, char **argv) {
  int i = 1;
  std::vector<std::string> wine_environment;
  for (; i < argc && std::strchr(argv[i], '=') != nullptr; ++i)
    wine_environment.emplace_back(argv[i]);
  if (argc - i < 3) {
    std::fputs("usage: wine_launcher [NAME=VALUE...] WINE STARTER PROGRAM "
               "[ARG...]\n",
               stderr);
    return 125;
  }
  std::string entries;
  for (char **entry = environ; *entry != nullptr; ++entry)
    entries.append(*entry).push_back('\0');

  std::vector<std::string> command = {argv[i], argv[i + 1],
                                      pctswap::e2e::encode_word(entries)};
  for (int j = i + 2; j < argc; ++j)
    command.push_back(pctswap::e2e::encode_word(argv[j]));
  std::vector<char *> command_pointers = pointers(command);
  std::vector<char *> environment_pointers = pointers(wine_environment);
  ::execve(command[0].c_str(), command_pointers.data(),
           environment_pointers.data());
  std::perror(argv[i]);
  return 127;
}
