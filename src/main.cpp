// pctswap: writes a file to standard output with every %NAME% replaced by the
// value of the environment variable NAME, in the text mode of the Windows
// console.
//
// Exit status: 0 when the file was copied to its end, 1 when it cannot be
// opened, 2 when reading it or writing the output failed, 3 without an
// argument.
#include "environment.h"
#include "expander.h"
#include "platform/platform.h"
#include "text_mode/output.h"

#include <memory>

using namespace pctswap;

namespace {

enum Status { kDone = 0, kCannotOpen = 1, kFailed = 2, kUsage = 3 };

constexpr std::size_t kReadSize = 128 * 1024;

// A line in the form of perror's: what failed, then the system's reason.
void report(TextOutput &errors, std::string_view what, int error) {
  errors.write(what);
  errors.write(": ");
  errors.write(platform::error_text(error));
  errors.write("\n");
  errors.flush();
}

// Reads the input to its end through the expander, and stops early only when
// a read fails or the output does. Returns the read's error code, or 0.
int copy_expanded(platform::InputFile &input, TextOutput &out) {
  Environment environment(platform::environment_entries(), platform::fold_case);
  Expander expander(environment, out, input.is_device);
  std::unique_ptr<char[]> block(new char[kReadSize]);
  int error = 0;
  for (;;) {
    std::ptrdiff_t count =
        platform::read_input(input, block.get(), kReadSize, error);
    if (count <= 0)
      break;
    if (!expander.feed(std::string_view(block.get(), std::size_t(count))) ||
        out.error() != 0)
      break;
  }
  expander.finish();
  return error;
}

int run(int argc, char **argv, TextOutput &out, TextOutput &errors) {
  if (argc < 2) {
    out.write("Usage: pctswap [InputFileName]");
    return kUsage;
  }
  const char *path = argv[1];
  platform::InputFile input;
  if (!platform::open_input(path, input)) {
    out.write("The file ");
    out.write(path);
    out.write(", could not be opened");
    return kCannotOpen;
  }
  Status status = kDone;
  if (int error = copy_expanded(input, out)) {
    out.flush();
    report(errors, "Error reading input file", error);
    status = kFailed;
  }
  if (!platform::close_input(input)) {
    out.write("Unable to close the input file ");
    out.write(path);
  }
  return status;
}

} // namespace

int main(int argc, char **argv) {
  platform::prepare_process();
  platform::StandardStream standard_output(platform::StandardStream::output);
  platform::StandardStream standard_error(platform::StandardStream::error);
  TextOutput out(standard_output);
  TextOutput errors(standard_error, 1024);

  int status = run(argc, argv, out, errors);
  if (int error = out.flush()) {
    report(errors, "Error writing output", error);
    if (status == kDone)
      status = kFailed;
  }
  return status;
}
