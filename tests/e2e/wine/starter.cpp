// The Windows half of wine_launcher: runs inside Wine, starts the program
// under test with the environment block and arguments that the launcher
// passed hex-encoded, and exits with the program's status.
//
// Usage: wine_starter.exe xENV xPROGRAM [xARG...], each word "x" and hex
// digits. ENV is the entries, each ended by a NUL, in the test's order.
#include "child_process.h"

#include <string>

using namespace pctswap::e2e;

int main(int argc, char **argv) {
  if (argc < 3)
    return 125;
  std::string environment = decode_word(argv[1]) + '\0' + '\0';
  std::vector<std::string> command;
  for (int i = 2; i < argc; ++i)
    command.push_back(decode_word(argv[i]));
  HANDLE process = start_program(
      command, environment.data(), GetStdHandle(STD_INPUT_HANDLE),
      GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE));
  return process != nullptr ? exit_status(process) : 126;
}
