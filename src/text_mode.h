// The text mode of the Windows console, kept by the program itself so that
// every build behaves alike. Input: a CR LF pair reaches the scanner as LF,
// and Ctrl-Z ends the input. Output: every LF leaves as CR LF.
//
// Composed, the two translations change the bytes that the scanner passes on
// untouched in one way only: a CR is put before each LF that no CR precedes.
// CR LF pairs, lone CRs and every other byte leave as they came. So most of
// the input goes out without being translated at all, and a long run of it
// straight from the block it was read into.
#ifndef PCTSWAP_TEXT_MODE_H
#define PCTSWAP_TEXT_MODE_H

#include "byte_sink.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace pctswap {

constexpr char kCtrlZ = '\x1a';

// Whether the input goes on after a block in which a Ctrl-Z was read at
// ctrl_z. A disk file or a pipe ends at its first Ctrl-Z. A character device,
// such as a terminal, delivers one block per read; a Ctrl-Z there cuts short
// only its own block, and ends the input only when it begins the block.
bool input_goes_on_after(const char *ctrl_z, std::string_view block,
                         bool device);

// Translates output and gathers it into large writes. After the first failed
// write, everything else is dropped; the error is kept for the report.
class TextOutput {
public:
  explicit TextOutput(RawOutput &raw, std::size_t buffer_size = 128 * 1024);

  // Text of the program's own (values, names written back, messages): every
  // LF leaves as CR LF.
  void write(std::string_view text);
  void write(char byte) {
    if (byte != '\n' && used_ < capacity_)
      buffer_[used_++] = byte;
    else
      write(std::string_view(&byte, 1));
  }

  // Input bytes from p on that the scanner passes on untouched, up to the
  // first Stop byte or Ctrl-Z, which it returns (or end). They leave as they
  // came but for a CR put before each LF that no CR precedes. after_cr tells
  // whether the input byte before p was a CR, and is kept up to date. Built
  // for the percent sign, the one byte the scanner stops at.
  template <char Stop>
  const char *pass_through(const char *p, const char *end, bool &after_cr);

  // Writes out what is gathered. Returns error().
  int flush();

  // 0, or the system's code for the first failed write.
  int error() const { return error_; }

private:
  void append_lines(const char *p, const char *end);
  void append_unchanged(const char *p, const char *end);
  void append(const char *bytes, std::size_t size);

  RawOutput &raw_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
};

} // namespace pctswap

#endif
