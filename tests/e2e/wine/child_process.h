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
// environment block (nullptr: this process's). It has no console unless the
// attributes give it one, such as a pseudo console. Returns its process
// handle, or nullptr.
inline HANDLE start_program(const std::vector<std::string> &command,
                            char *environment, HANDLE input, HANDLE output,
                            HANDLE error,
                            LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr) {
  std::string line;
  for (const std::string &argument : command)
    line += (line.empty() ? "" : " ") + quote_argument(argument);
  STARTUPINFOEXA startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error;
  startup.lpAttributeList = attributes;
  for (HANDLE handle : {input, output, error})
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process;
  DWORD flags =
      attributes != nullptr ? EXTENDED_STARTUPINFO_PRESENT : DETACHED_PROCESS;
  if (!CreateProcessA(command[0].c_str(), line.data(), nullptr, nullptr, TRUE,
                      flags, environment, nullptr, &startup.StartupInfo,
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
