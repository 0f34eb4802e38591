// The text mode of the Windows console, kept by the program itself so that
// every build behaves alike. Input: a CR LF pair reaches the next stage as
// LF, and Ctrl-Z ends the input. Output: every LF leaves as CR LF.
#ifndef PCTSWAP_TEXT_MODE_H
#define PCTSWAP_TEXT_MODE_H

#include "byte_sink.h"

#include <cstddef>
#include <memory>

namespace pctswap {

constexpr char kCtrlZ = '\x1a';

// Translates input as it is read, block by block. A disk file or a pipe ends
// at its first Ctrl-Z. A character device, such as a terminal, delivers one
// block per read; a Ctrl-Z there cuts short only its own block, and ends the
// input only when it begins the block.
class TextInput {
public:
  TextInput(ByteSink &next, bool device);

  // Passes on one block as read. Returns false once a Ctrl-Z has ended the
  // input.
  bool feed(std::string_view block);

  // Ends the input: a CR held back at the end of a block stays a CR.
  void finish();

private:
  ByteSink &next_;
  bool device_;
  bool cr_held_ = false; // the last block ended with a CR
};

// Translates output and gathers it into large writes. After the first failed
// write, everything else is dropped; the error is kept for the report.
class TextOutput : public ByteSink {
public:
  explicit TextOutput(RawOutput &raw, std::size_t buffer_size = 128 * 1024);

  void write(std::string_view bytes) override;

  // Writes out what is gathered. Returns error().
  int flush();

  // 0, or the system's code for the first failed write.
  int error() const { return error_; }

private:
  void append_lines(const char *p, const char *end);
  void append(const char *bytes, std::size_t size);

  RawOutput &raw_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
};

} // namespace pctswap

#endif
