// The platform seam on Windows: raw handles through the Win32 API, the narrow
// environment block and the letter case of the ANSI code page. The C
// runtime's streams are never used, so its text mode cannot translate a byte
// twice or read past a Ctrl-Z.
#include "platform.h"
#include "windows_path.h"
#include "windows_write.h"

#include <windows.h>

#include <algorithm>

#include <climits>
#include <cstring>

// The path goes to the open as typed: MinGW-w64's start-up code would
// otherwise expand wildcards in the arguments when built to do so.
extern "C" {
int _dowildcard = 0;
}

namespace pctswap::platform {
namespace {

// ReadFile and WriteFile take a DWORD count; larger requests go in pieces.
constexpr std::size_t kLargestTransfer = 1u << 30;

HANDLE handle_of(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

bool starts_with(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A pipe in non-blocking mode (PIPE_NOWAIT) takes nothing while it has no
// room, and Windows has no call that waits for room on it: the writer
// sleeps, a little longer each time, until the reader has made some.
constexpr DWORD kLongestPause = 16; // milliseconds

DWORD next_pause(DWORD pause) {
  return std::min<DWORD>(2 * pause + 1, kLongestPause);
}

} // namespace

// A path on a drive without its medium fails to open rather than stopping
// the run on a dialog box.
void prepare_process() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::wstring long_path_form(std::wstring_view full_path) {
  std::wstring path(full_path);
  if (path.size() < MAX_PATH)
    return path;
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
    return L"\\\\?\\" + path;
  if (starts_with(path, L"\\\\") && !starts_with(path, L"\\\\?\\") &&
      !starts_with(path, L"\\\\.\\"))
    return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

std::wstring path_to_open(const char *path) {
  int length = static_cast<int>(std::strlen(path));
  std::wstring decoded(static_cast<std::size_t>(MultiByteToWideChar(
                           CP_ACP, 0, path, length, nullptr, 0)),
                       L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path, length, decoded.data(),
                          static_cast<int>(decoded.size())) !=
      static_cast<int>(decoded.size()))
    return decoded;
  if (starts_with(decoded, L"\\\\?\\") || starts_with(decoded, L"\\??\\"))
    return decoded;
  DWORD size = GetFullPathNameW(decoded.c_str(), 0, nullptr, nullptr);
  if (size == 0)
    return decoded;
  std::wstring full(size, L'\0');
  DWORD used = GetFullPathNameW(decoded.c_str(), size, full.data(), nullptr);
  if (used == 0 || used >= size)
    return decoded;
  full.resize(used);
  if (full.size() < MAX_PATH)
    return decoded;
  return long_path_form(full);
}

// A folder fails to open: only FILE_FLAG_BACKUP_SEMANTICS gives a handle to
// one.
bool open_input(const char *path, InputFile &file) {
  HANDLE handle =
      CreateFileW(path_to_open(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.is_device = GetFileType(handle) == FILE_TYPE_CHAR;
  return true;
}

// A pipe whose writer has gone reports ERROR_BROKEN_PIPE: that is its end.
std::ptrdiff_t read_input(InputFile &file, char *buffer, std::size_t size,
                          int &error) {
  DWORD wanted =
      static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
  DWORD count = 0;
  if (!ReadFile(handle_of(file.handle), buffer, wanted, &count, nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE)
      return 0;
    error = static_cast<int>(code);
    return -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

bool close_input(InputFile &file) {
  HANDLE handle = handle_of(file.handle);
  file.handle = -1;
  return CloseHandle(handle) != 0;
}

constexpr std::size_t kLargestConsoleWrite = 32767; // see windows_write.h

std::size_t largest_write(std::intptr_t handle) {
  DWORD mode;
  return GetConsoleMode(handle_of(handle), &mode) ? kLargestConsoleWrite
                                                  : kLargestTransfer;
}

// A piece that finds no room is halved as well, and one that goes through
// whole doubles again: a pipe may take a write only whole (Wine's do), and a
// piece larger than its buffer would never fit.
int write_in_pieces(std::intptr_t handle, std::string_view bytes,
                    std::size_t largest) {
  const char *p = bytes.data();
  std::size_t left = bytes.size();
  std::size_t piece = largest;
  DWORD pause = 0;
  while (left > 0) {
    DWORD wanted = static_cast<DWORD>(std::min(left, piece));
    DWORD written = 0;
    if (!WriteFile(handle_of(handle), p, wanted, &written, nullptr))
      return static_cast<int>(GetLastError());
    if (written == 0) {
      piece = std::max<std::size_t>(wanted / 2, 1);
      Sleep(pause);
      pause = next_pause(pause);
      continue;
    }
    if (written == wanted)
      piece = std::min<std::size_t>(2 * piece, largest);
    pause = 0;
    p += written;
    left -= written;
  }
  return 0;
}

// Whether the stream is a console is settled once: a handle keeps its kind.
StandardStream::StandardStream(Which which)
    : handle_(reinterpret_cast<std::intptr_t>(GetStdHandle(
          which == output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE))),
      largest_write_(largest_write(handle_)) {}

int StandardStream::write_all(std::string_view bytes) {
  return write_in_pieces(handle_, bytes, largest_write_);
}

// The system's text in the user's language. It ends in CR LF, which goes;
// a CR LF inside a longer text becomes LF, which leaves as CR LF again.
std::string error_text(int error) {
  char *message = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                    FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(error), 0,
                                reinterpret_cast<char *>(&message), 0, nullptr);
  if (length == 0)
    return "Unknown error " + std::to_string(static_cast<DWORD>(error));
  std::string text;
  for (DWORD i = 0; i < length; ++i)
    if (!(message[i] == '\r' && i + 1 < length && message[i + 1] == '\n'))
      text += message[i];
  LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

// The block is the process's own copy and lives as long as the process.
std::vector<std::string_view> environment_entries() {
  std::vector<std::string_view> entries;
  const char *entry = GetEnvironmentStringsA();
  if (entry == nullptr)
    return entries;
  for (; *entry != '\0'; entry += entries.back().size() + 1)
    entries.emplace_back(entry);
  return entries;
}

// The text is decoded from the ANSI code page, refusing what is not valid
// in it, and each UTF-16 unit lowered by the system's case table; a lowered
// unit outside ASCII takes a byte of 0x80 and its two bytes in the key.
bool fold_case(std::string_view text, std::string &key) {
  if (text.empty())
    return true;
  if (text.size() > INT_MAX / 2)
    return false;
  int length = static_cast<int>(text.size());
  int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                  length, nullptr, 0);
  if (units == 0)
    return false;
  static std::wstring scratch; // decoded units, then lowered ones
  scratch.resize(2 * static_cast<std::size_t>(units));
  wchar_t *decoded = scratch.data();
  wchar_t *lowered = decoded + units;
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length,
                          decoded, units) != units ||
      LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, decoded, units,
                   lowered, units) != units)
    return false;
  for (int i = 0; i < units; ++i) {
    if (lowered[i] < 0x80) {
      key += static_cast<char>(lowered[i]);
    } else {
      key += '\x80';
      key.append(reinterpret_cast<const char *>(&lowered[i]), sizeof(wchar_t));
    }
  }
  return true;
}

} // namespace pctswap::platform
