// The output of text mode: everything the program writes is gathered here
// into large writes, and its own text has every LF written as CR LF.
#ifndef PCTSWAP_TEXT_MODE_OUTPUT_H
#define PCTSWAP_TEXT_MODE_OUTPUT_H

#include "byte_sink.h"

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

  // Input that leaves as it came, having no LF that needs a CR. With nothing
  // gathered before it, a long run goes out in one write from where it
  // lies, as one more write costs less than copying it.
  void write_unchanged(std::string_view text);

  // Room in the buffer that the scanner stores into itself: the next byte
  // goes to begin, and nothing may be stored from limit on, though a kernel
  // may store past the end that it keeps as far as limit.
  struct Reservation {
    char *begin;
    char *limit;
  };

  // reserve(size) grants size bytes from where the next byte goes, which
  // may run past the buffer's size; commit(end) keeps what was stored there
  // up to end, which stays within the grant, and writes out every whole
  // buffer's worth. Until the commit nothing else may be written, as the
  // bytes of a write() would go where the reserved ones are; and the commit
  // may move what it kept to the buffer's start, which ends the reservation:
  // its pointers point at nothing after it.
  Reservation reserve(std::size_t size) {
    assert(size <= kLargestReserve && used_ < capacity_ && !reserved());
    char *begin = buffer_.get() + used_;
#if !defined(NDEBUG)
    reserved_limit_ = begin + size;
#endif
    return {begin, begin + size};
  }
  void commit(char *end) {
    assert(reserved() && end >= buffer_.get() + used_ &&
           end <= reserved_limit_);
    used_ = static_cast<std::size_t>(end - buffer_.get());
#if !defined(NDEBUG)
    reserved_limit_ = nullptr;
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
  // Whether a reservation is open, and where it ends: checked by assertions
  // only.
  bool reserved() const { return reserved_limit_ != nullptr; }
  char *reserved_limit_ = nullptr;
#endif

  RawOutput &raw_;
  std::unique_ptr<char[]> buffer_; // room for kLargestReserve past capacity_
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
};

} // namespace pctswap

#endif
