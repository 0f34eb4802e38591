// The Windows half of wine_launcher: runs inside Wine, starts the program
// under test with the environment block and arguments that the launcher
// passed hex-encoded, and exits with the program's status.
//
// Usage: wine_starter.exe xENV xPROGRAM [xARG...], each word "x" and hex
// digits. ENV is the entries, each ended by a NUL, in the test's order.
#include <windows.h>

#include <string>

namespace {

int digit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string decode(const char *word) {
  std::string bytes;
  for (const char *p = word + 1; p[0] != '\0' && p[1] != '\0'; p += 2)
    bytes += static_cast<char>(digit(p[0]) * 16 + digit(p[1]));
  return bytes;
}

// Quotes an argument so that the C runtime's parser gives it back unchanged:
// backslashes count only before a quote, where each is doubled.
std::string quote(const std::string &argument) {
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

HANDLE inheritable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3)
    return 125;
  std::string environment = decode(argv[1]) + '\0' + '\0';
  std::string program = decode(argv[2]);
  std::string command = quote(program);
  for (int i = 3; i < argc; ++i)
    command += ' ' + quote(decode(argv[i]));

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                      DETACHED_PROCESS, environment.data(), nullptr, &startup,
                      &process))
    return 126;
  DWORD status = 126;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &status))
    status = 126;
  return static_cast<int>(status);
}
