// What the Windows halves of the end-to-end tests share: starting a program
// with exactly the arguments it is given.
#ifndef PCTSWAP_E2E_WINE_CHILD_PROCESS_H
#define PCTSWAP_E2E_WINE_CHILD_PROCESS_H

#include "hex_words.h"

#include <windows.h>

#include <string>
#include <vector>

namespace pctswap::e2e {

// Quotes an argument so that the C runtime's parser gives it back unchanged:
// backslashes count only before a quote, where each is doubled.
inline std::string quote_argument(const std::string &argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"')
        quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}

// Starts a program with the given standard handles, which it inherits, and
// environment block (nullptr: this process's). Returns its process handle,
// or nullptr.
inline HANDLE start_program(const std::vector<std::string> &command,
                            char *environment, HANDLE input, HANDLE output,
                            HANDLE error) {
  std::string line;
  for (const std::string &argument : command)
    line += (line.empty() ? "" : " ") + quote_argument(argument);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  for (HANDLE handle : {input, output, error})
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(command[0].c_str(), line.data(), nullptr, nullptr, TRUE,
                      DETACHED_PROCESS, environment, nullptr, &startup,
                      &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits for a program to end and returns its exit status, or 126.
inline int exit_status(HANDLE process) {
  DWORD status = 126;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process, &status))
    status = 126;
  CloseHandle(process);
  return static_cast<int>(status);
}

} // namespace pctswap::e2e

#endif
