// Runs a command with exactly the environment read from files, one
// NAME=value entry a line. Used by compare.sh where an environment is too
// large to pass through hyperfine as one command line.
// Usage: run_with_env FILE... -- PROGRAM [ARGUMENT]...
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv) {
  std::vector<std::string> entries;
  int arg = 1;
  for (; arg < argc && std::strcmp(argv[arg], "--") != 0; ++arg) {
    std::ifstream file(argv[arg]);
    if (!file) {
      std::perror(argv[arg]);
      return 127;
    }
    for (std::string line; std::getline(file, line);)
      entries.push_back(line);
  }
  if (arg + 1 >= argc) {
    std::fprintf(stderr, "usage: run_with_env FILE... -- PROGRAM [ARG]...\n");
    return 127;
  }
  std::vector<char *> environment;
  for (std::string &entry : entries)
    environment.push_back(entry.data());
  environment.push_back(nullptr);
  execve(argv[arg + 1], argv + arg + 1, environment.data());
  std::perror(argv[arg + 1]);
  return 127;
}
