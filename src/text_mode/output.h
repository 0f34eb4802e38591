// The output of text mode: everything the program writes is gathered here
// into large writes, and its own text has every LF written as CR LF.
#ifndef PCTSWAP_TEXT_MODE_OUTPUT_H
#define PCTSWAP_TEXT_MODE_OUTPUT_H

#include "byte_sink.h"
#include "text_mode/line_ends.h"

#include <cassert>
#include <cstddef>
#include <memory>
#include <string_view>

namespace pctswap {

// Gathers output into writes of the buffer's size, the size of a pipe: each
// write fills one that its reader has emptied, and wakes it once. After the
// first failed write, everything else is dropped; the error is kept for the
// report.
class TextOutput {
public:
  // The most that one reserve() may ask for.
  static constexpr std::size_t kLargestReserve = 4096;

  explicit TextOutput(RawOutput &raw, std::size_t buffer_size = 64 * 1024);

  // Text of the program's own (values, names written back, messages): every
  // LF leaves as CR LF.
  void write(std::string_view text);

  // Input that leaves as it came, having no LF that needs a CR. A long run
  // goes out in one write from where it lies, as one more write costs less
  // than copying it.
  void write_unchanged(std::string_view text);

  // The scanner stores into the buffer itself: reserve() returns where the
  // next byte goes, with room for size bytes from there, which may run past
  // the buffer's size; commit(end) keeps what was stored there, up to end,
  // and writes out every whole buffer's worth. In between, nothing else may
  // be written: the bytes of a write() would go where the reserved ones
  // are.
  char *reserve(std::size_t size) {
    assert(size <= kLargestReserve && used_ < capacity_ && !reserved());
    (void)size;
#if !defined(NDEBUG)
    reserved_ = buffer_.get() + used_;
#endif
    return buffer_.get() + used_;
  }
  void commit(char *end) {
    assert(reserved() && end >= buffer_.get() + used_ &&
           end <= buffer_.get() + capacity_ + kLargestReserve);
    used_ = static_cast<std::size_t>(end - buffer_.get());
#if !defined(NDEBUG)
    reserved_ = nullptr;
#endif
    if (used_ >= capacity_)
      write_whole_buffers();
  }

  // Whether nothing is gathered, so that a long run can go out as it lies
  // in one write.
  bool empty() const { return used_ == 0; }

  // Writes out what is gathered. Returns error().
  int flush();

  // 0, or the system's code for the first failed write.
  int error() const { return error_; }

private:
  // Unchanged input at least this long is written from where it lies.
  static constexpr std::size_t kDirectWrite = 32 * 1024;

  void write_whole_buffers();
#if !defined(NDEBUG)
  // Whether a reservation is open: checked by assertions only.
  bool reserved() const { return reserved_ != nullptr; }
  char *reserved_ = nullptr;
#endif

  RawOutput &raw_;
  std::unique_ptr<char[]> buffer_; // room for kLargestReserve past capacity_
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
};

} // namespace pctswap

#endif
