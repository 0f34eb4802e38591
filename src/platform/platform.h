// Everything the program asks of the operating system, in one small seam.
// Exactly one implementation is built: posix.cpp or windows.cpp.
#ifndef PCTSWAP_PLATFORM_H
#define PCTSWAP_PLATFORM_H

#include "../byte_sink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pctswap::platform {

// Sets the process up before anything is read or written: the user's
// character set for letter case, and untranslated standard streams.
void prepare_process();

struct InputFile {
  std::intptr_t handle = -1;
  bool is_device = false; // a character device, such as a terminal
};

// Opens an existing file, not a folder, for reading. The path goes to the
// system as the bytes it is.
bool open_input(const char *path, InputFile &file);

// Reads what is there, up to size bytes. Returns the count, 0 at the end of
// the input, or -1 with the system's error code in error.
std::ptrdiff_t read_input(InputFile &file, char *buffer, std::size_t size,
                          int &error);

bool close_input(InputFile &file);

// Standard output or standard error, written without translation.
class StandardStream : public RawOutput {
public:
  enum Which { output, error };
  explicit StandardStream(Which which);
  int write_all(std::string_view bytes) override;

private:
  std::intptr_t handle_;
#ifdef _WIN32
  std::size_t largest_write_; // a console takes less at once than a file
#endif
};

// The system's message for an error code, without a line break.
std::string error_text(int error);

// The environment the process started with, in the system's order.
std::vector<std::string_view> environment_entries();

// The user's rules of letter case; see CaseFold in environment.h.
bool fold_case(std::string_view text, std::string &key);

} // namespace pctswap::platform

#endif
