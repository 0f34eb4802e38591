// Runs a program built for another CPU under qemu-user with exactly the
// environment that this launcher was given, as the end-to-end tests need.
//
// qemu-user builds the guest's environment by putting each entry in front of
// those before it, so the guest sees it in reverse order; and the order
// matters to pctswap: of two variables that differ only in case, the earlier
// one wins. The launcher hands qemu the environment reversed, and qemu's
// reversal puts it back. Two kinds of entry qemu cannot pass at all: one
// without "=" (dropped) and a second one of the same name (it replaces the
// first). The launcher refuses those, so that a test fails rather than passes
// with an environment other than its own.
//
// Usage: qemu_launcher QEMU [QEMU-ARG...] PROGRAM [ARG...], QEMU a path.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The entry that qemu would drop or merge with another, or nullptr.
const char *entry_qemu_cannot_pass(char **environment) {
  std::set<std::string_view> names;
  for (char **entry = environment; *entry != nullptr; ++entry) {
    const char *equals = std::strchr(*entry, '=');
    if (equals == nullptr ||
        !names.emplace(*entry, std::size_t(equals - *entry)).second)
      return *entry;
  }
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("usage: qemu_launcher QEMU [QEMU-ARG...] PROGRAM [ARG...]\n",
               stderr);
    return 125;
  }
  if (const char *entry = entry_qemu_cannot_pass(environ)) {
    std::fprintf(stderr,
                 "qemu_launcher: qemu-user cannot pass the environment entry "
                 "\"%s\" as it is\n",
                 entry);
    return 125;
  }
  std::vector<char *> reversed;
  for (char **entry = environ; *entry != nullptr; ++entry)
    reversed.push_back(*entry);
  std::reverse(reversed.begin(), reversed.end());
  reversed.push_back(nullptr);
  ::execve(argv[1], argv + 1, reversed.data());
  std::perror(argv[1]);
  return 127;
}
