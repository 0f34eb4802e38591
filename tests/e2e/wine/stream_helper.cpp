// Sets up, inside Wine, the Windows streams that the end-to-end tests give
// the program under test, runs it there and exits with its status. What the
// program writes reaches the test unchanged, except where a case says.
//
// Usage:
//   stream_helper.exe hold SHARE FILE PROGRAM [ARG...]
//     holds FILE open for reading and writing, sharing it as SHARE says
//     ("-" for not at all, or letters: r read, w write, d delete), while
//     PROGRAM runs.
//   stream_helper.exe pipe PROGRAM xCHUNK...
//     runs PROGRAM with the path of a new named pipe as its argument and
//     writes each CHUNK (hex words, as wine_launcher's) into the pipe, the
//     next only once the program has read the last; then closes the pipe.
//   stream_helper.exe nowait-output PROGRAM [ARG...]
//     gives PROGRAM, as its standard output, a pipe in non-blocking mode
//     with a small buffer, and copies what comes out of it to this
//     program's own standard output, reading slowly.
//   stream_helper.exe console PROGRAM xTYPED
//     runs PROGRAM with CONIN$ as its argument in a console of this
//     helper's own, on which TYPED is typed: in the console's line mode each
//     line, ended by Enter (a CR), is one read, which ends in CR LF.
//
// A failure of the helper itself exits with 125 and a line on standard
// error.
// The pseudo console (ConPTY) is Windows 10's, which Wine has too.
#define NTDDI_VERSION 0x0A000006
#define _WIN32_WINNT 0x0A00
#include "child_process.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace pctswap::e2e;

namespace {

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "stream_helper: %s failed: error %lu\n", what,
               GetLastError());
  std::exit(125);
}

std::vector<std::string> words(int count, char **word) {
  return std::vector<std::string>(word, word + count);
}

// A named pipe of its own, as the server end: data flows in the direction
// given (PIPE_ACCESS_INBOUND or _OUTBOUND).
HANDLE make_pipe(DWORD direction, DWORD buffer_size, std::string &name) {
  name = "\\\\.\\pipe\\pctswap-test-" + std::to_string(GetCurrentProcessId());
  HANDLE pipe =
      CreateNamedPipeA(name.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                       buffer_size, buffer_size, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE)
    fail("CreateNamedPipe");
  return pipe;
}

HANDLE start_with_output(const std::vector<std::string> &command,
                         HANDLE output) {
  HANDLE process =
      start_program(command, nullptr, GetStdHandle(STD_INPUT_HANDLE), output,
                    GetStdHandle(STD_ERROR_HANDLE));
  if (process == nullptr)
    fail("CreateProcess");
  return process;
}

int hold(const char *share_letters, const char *path,
         const std::vector<std::string> &command) {
  DWORD share = 0;
  for (const char *c = share_letters; *c != '\0'; ++c)
    share |= *c == 'r'   ? FILE_SHARE_READ
             : *c == 'w' ? FILE_SHARE_WRITE
             : *c == 'd' ? FILE_SHARE_DELETE
                         : 0;
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    fail("CreateFile");
  int status =
      exit_status(start_with_output(command, GetStdHandle(STD_OUTPUT_HANDLE)));
  CloseHandle(file);
  return status;
}

// FlushFileBuffers on a pipe returns once the other end has read everything,
// so that each chunk arrives in a read of its own. A reader that stops early
// (at a Ctrl-Z) closes the pipe: the chunks after that are not written.
int feed_pipe(const std::string &program,
              const std::vector<std::string> &chunks) {
  std::string name;
  HANDLE pipe = make_pipe(PIPE_ACCESS_OUTBOUND, 65536, name);
  HANDLE process =
      start_with_output({program, name}, GetStdHandle(STD_OUTPUT_HANDLE));
  if (!ConnectNamedPipe(pipe, nullptr) &&
      GetLastError() != ERROR_PIPE_CONNECTED)
    fail("ConnectNamedPipe");
  for (const std::string &word : chunks) {
    std::string chunk = decode_word(word.c_str());
    DWORD written;
    if (!WriteFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()),
                   &written, nullptr) ||
        !FlushFileBuffers(pipe)) {
      if (GetLastError() == ERROR_NO_DATA ||
          GetLastError() == ERROR_BROKEN_PIPE)
        break;
      fail("WriteFile");
    }
  }
  CloseHandle(pipe);
  return exit_status(process);
}

// The client end of a named pipe takes PIPE_NOWAIT; the program's writes
// then find it full most of the time.
int read_slowly(const std::vector<std::string> &command) {
  std::string name;
  HANDLE reader = make_pipe(PIPE_ACCESS_INBOUND, 4096, name);
  HANDLE writer = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (writer == INVALID_HANDLE_VALUE ||
      !SetNamedPipeHandleState(writer, &mode, nullptr, nullptr))
    fail("opening the pipe's client end");
  HANDLE process = start_with_output(command, writer);
  CloseHandle(writer);
  Sleep(100);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  char buffer[4096];
  DWORD count, written;
  while (ReadFile(reader, buffer, sizeof buffer, &count, nullptr)) {
    if (!WriteFile(output, buffer, count, &written, nullptr))
      fail("WriteFile");
    Sleep(1);
  }
  if (GetLastError() != ERROR_BROKEN_PIPE)
    fail("ReadFile");
  CloseHandle(reader);
  return exit_status(process);
}

// A pseudo console of this helper's own: what goes into its input pipe
// reaches the console as keys typed, and what the console shows (the echo
// of those keys) comes out of its output pipe, which a thread reads and
// drops so that the console never waits on it.
int type_into_console(const std::string &program, const std::string &typed) {
  HANDLE keys_in, keys_out, screen_in, screen_out;
  if (!CreatePipe(&keys_in, &keys_out, nullptr, 0) ||
      !CreatePipe(&screen_in, &screen_out, nullptr, 0))
    fail("CreatePipe");
  HPCON console;
  if (FAILED(CreatePseudoConsole({80, 25}, keys_in, screen_out, 0, &console)))
    fail("CreatePseudoConsole");
  std::thread([screen_in] {
    char shown[4096];
    DWORD count;
    while (ReadFile(screen_in, shown, sizeof shown, &count, nullptr) &&
           count != 0) {
    }
  }).detach();

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto attributes =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
      !UpdateProcThreadAttribute(attributes, 0,
                                 PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                 sizeof console, nullptr, nullptr))
    fail("giving the program the pseudo console");
  HANDLE process = start_program({program, "CONIN$"}, nullptr,
                                 GetStdHandle(STD_INPUT_HANDLE),
                                 GetStdHandle(STD_OUTPUT_HANDLE),
                                 GetStdHandle(STD_ERROR_HANDLE), attributes);
  if (process == nullptr)
    fail("CreateProcess");
  DWORD written;
  if (!WriteFile(keys_out, typed.data(), static_cast<DWORD>(typed.size()),
                 &written, nullptr))
    fail("WriteFile");
  int status = exit_status(process);
  DeleteProcThreadAttributeList(attributes);
  ClosePseudoConsole(console);
  return status;
}

} // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc >= 5)
    return hold(argv[2], argv[3], words(argc - 4, argv + 4));
  if (mode == "pipe" && argc >= 3)
    return feed_pipe(argv[2], words(argc - 3, argv + 3));
  if (mode == "nowait-output" && argc >= 3)
    return read_slowly(words(argc - 2, argv + 2));
  if (mode == "console" && argc == 4)
    return type_into_console(argv[2], decode_word(argv[3]));
  std::fputs("usage: stream_helper.exe hold|pipe|nowait-output|console ...\n",
             stderr);
  return 125;
}
