// The platform seam on POSIX systems: plain system calls, environ and the C
// library's locale.
#include "platform.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace pctswap::platform {

namespace {

// Returns once the descriptor can take more, or has an error or hang-up
// that the next write reports; otherwise poll's error code.
int wait_for_room(int fd) {
  struct pollfd entry = {fd, POLLOUT, 0};
  while (::poll(&entry, 1, -1) < 0)
    if (errno != EINTR)
      return errno;
  return 0;
}

} // namespace

void prepare_process() { std::setlocale(LC_CTYPE, ""); }

bool open_input(const char *path, InputFile &file) {
  int fd;
  do
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  file.handle = fd;
  file.is_device = S_ISCHR(info.st_mode);
  return true;
}

std::ptrdiff_t read_input(InputFile &file, char *buffer, std::size_t size,
                          int &error) {
  ssize_t count;
  do
    count = ::read(static_cast<int>(file.handle), buffer, size);
  while (count < 0 && errno == EINTR);
  if (count < 0)
    error = errno;
  return count;
}

bool close_input(InputFile &file) {
  int fd = static_cast<int>(file.handle);
  file.handle = -1;
  return ::close(fd) == 0;
}

StandardStream::StandardStream(Which which)
    : handle_(which == output ? STDOUT_FILENO : STDERR_FILENO) {}

// A descriptor that the parent shares in non-blocking mode refuses a write
// while it is full; its flags belong to every process that shares it, so
// they stay as they are and the write waits for room instead.
int StandardStream::write_all(std::string_view bytes) {
  const char *p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(static_cast<int>(handle_), p, left);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        return errno;
      if (int error = wait_for_room(static_cast<int>(handle_)))
        return error;
      continue;
    }
    p += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

std::string error_text(int error) { return std::strerror(error); }

std::vector<std::string_view> environment_entries() {
  std::vector<std::string_view> entries;
  for (char **entry = environ; *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

// In a single-byte character set every byte is a character and folds as
// tolower says. In a multibyte one, such as UTF-8, the text is decoded whole
// and each character folded with towlower; a folded character outside ASCII
// takes a byte of 0x80 and its code's bytes in the key. Whole, because a
// character's bytes do not always decode on their own: TCVN5712-1 holds a
// letter back until it sees whether a combining mark follows, and
// BIG5-HKSCS gives two characters for some pairs of bytes. A NUL byte is the
// null character in every character set, and ends what mbstowcs decodes.
bool fold_case(std::string_view text, std::string &key) {
  if (MB_CUR_MAX == 1) {
    for (unsigned char byte : text)
      key += static_cast<char>(std::tolower(byte));
    return true;
  }
  static std::string terminated; // scratch: a piece of text, then a NUL
  static std::wstring decoded;   // scratch
  for (;;) {
    std::size_t nul = text.find('\0');
    terminated.assign(text.substr(0, nul));
    std::size_t count = std::mbstowcs(nullptr, terminated.c_str(), 0);
    if (count == static_cast<std::size_t>(-1))
      return false;
    decoded.resize(count + 1);
    std::mbstowcs(decoded.data(), terminated.c_str(), count + 1);
    for (std::size_t at = 0; at < count; ++at) {
      wchar_t character = static_cast<wchar_t>(std::towlower(decoded[at]));
      if (static_cast<std::uint32_t>(character) < 0x80) {
        key += static_cast<char>(character);
      } else {
        key += '\x80';
        key.append(reinterpret_cast<const char *>(&character),
                   sizeof character);
      }
    }
    if (nul == std::string_view::npos)
      return true;
    key += '\0';
    text.remove_prefix(nul + 1);
  }
}

} // namespace pctswap::platform
