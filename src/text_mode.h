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

#include "bits.h"
#include "byte_sink.h"
#include "compiler.h"
#include "text_scan.h"
#include "vector.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace pctswap {

// Whether the input goes on after a block in which a Ctrl-Z was read at
// ctrl_z. A disk file or a pipe ends at its first Ctrl-Z. A character device,
// such as a terminal, delivers one block per read; a Ctrl-Z there cuts short
// only its own block, and ends the input only when it begins the block.
bool input_goes_on_after(const char *ctrl_z, std::string_view block,
                         bool device);

// Puts text into out as it leaves, every LF as CR LF, and returns the end
// of what it put, or null when that does not fit before out_end.
char *translate(std::string_view text, char *out, const char *out_end);

// The same for a text of at most 32 bytes that begins 32 bytes which may all
// be read, such as a name of the memory of answers, where out has room for
// 32: a text without an LF, as names are, is copied whole.
PCTSWAP_ALWAYS_INLINE char *translate_padded(const char *text, std::size_t size,
                                             char *out, const char *out_end) {
  assert(size <= 32 && out + 32 <= out_end);
#if defined(PCTSWAP_VECTOR16)
  std::uint32_t lfs = Bytes16::load(text).equal('\n').bits() |
                      Bytes16::load(text + 16).equal('\n').bits() << 16;
  if ((lfs & bits_below(size)) == 0) {
    copy16(out, text);
    copy16(out + 16, text + 16);
    return out + size;
  }
#endif
  return translate(std::string_view(text, size), out, out_end);
}

// The most that put_text() stores past the end of what it keeps: a copy of
// 64 bytes that may begin one byte past it.
inline constexpr std::size_t kOverstore = 65;

// Copies the input [from, to), at most 64 bytes, to out, and returns the
// end of the copy. It copies all 64 bytes without a branch, reading them
// before readable_end and storing them before out_limit.
PCTSWAP_ALWAYS_INLINE char *put_run(char *out, const char *out_limit,
                                    const char *from, const char *to,
                                    const char *readable_end) {
  assert(to - from <= 64 && from + 64 <= readable_end && out + 64 <= out_limit);
  (void)out_limit, (void)readable_end;
  copy16(out, from);
  copy16(out + 16, from + 16);
  copy16(out + 32, from + 32);
  copy16(out + 48, from + 48);
  return out + (to - from);
}

// put_text() for text with many LFs, as short lines have: 16 bytes a step.
PCTSWAP_ALWAYS_INLINE char *put_lines(char *out, const char *out_limit,
                                      const char *p, std::size_t size,
                                      std::uint64_t bare_lfs,
                                      const char *readable_end) {
  for (std::size_t at = 0; at < size; at += 16) {
    std::uint32_t lfs = static_cast<std::uint32_t>(bare_lfs >> at) & 0xFFFF;
    out += std::min<std::size_t>(16, size - at) +
           put_step(out, out_limit, p + at, lfs, readable_end);
  }
  return out;
}

// Writes at out the size bytes of input at p, at most 64, as they leave
// when the scanner passes them on untouched: with a CR put before each LF
// that bare_lfs marks (bit i for p[i]). Returns the end of what it wrote,
// which is at most 2 * size bytes; it may store up to kOverstore bytes past
// that, before out_limit. Where it may read 64 bytes past the input, before
// readable_end, it copies the text whole, or 16 bytes a step where it holds
// several LFs; elsewhere it goes a byte at a time.
PCTSWAP_ALWAYS_INLINE char *put_text(char *out, const char *out_limit,
                                     const char *p, std::size_t size,
                                     std::uint64_t bare_lfs,
                                     const char *readable_end) {
  assert(size <= 64 &&
         out_limit - out >= std::ptrdiff_t(2 * size + kOverstore));
  (void)out_limit;
  bare_lfs &= bits_below(size);
  const char *end = p + size;
  if (readable_end - end < 64) {
    for (; p != end; ++p, bare_lfs >>= 1) {
      if (bare_lfs & 1)
        *out++ = '\r';
      *out++ = *p;
    }
    return out;
  }
  if ((bare_lfs & (bare_lfs - 1)) != 0)
    return put_lines(out, out_limit, p, size, bare_lfs, readable_end);
  // Text between two references, which most often holds one LF at most,
  // is copied whole; then, from its LF on, the rest of it again, one byte
  // further on, with the CR in the gap. That takes no branch: where there is
  // no LF, first is size, and the second copy and the CR land past what is
  // kept.
  put_run(out, out_limit, p, end, readable_end);
  std::size_t first = lowest_bit_or(bare_lfs, size);
  put_run(out + first + 1, out_limit, p + first, end, readable_end);
  out[first] = '\r';
  return out + size + (bare_lfs != 0);
}

// Translates output and gathers it into large writes. After the first failed
// write, everything else is dropped; the error is kept for the report.
class TextOutput {
public:
  // The most that one reserve() may ask for.
  static constexpr std::size_t kLargestReserve = 4096;

  explicit TextOutput(RawOutput &raw, std::size_t buffer_size = 64 * 1024);

  // Text of the program's own (values, names written back, messages): every
  // LF leaves as CR LF.
  void write(std::string_view text);
  void write(char byte) {
    if (byte != '\n' && used_ < capacity_)
      buffer_[used_++] = byte;
    else
      write(std::string_view(&byte, 1));
  }

  // The scanner writes into the buffer itself: reserve() returns where the
  // next byte goes, with room for size bytes after it, having written out
  // what is gathered if it came near the buffer's size; commit(end) keeps
  // what was put there, up to end.
  char *reserve(std::size_t size) {
    assert(size <= kLargestReserve);
    if (used_ + size > capacity_ && used_ != 0)
      flush();
    return buffer_.get() + used_;
  }
  void commit(char *end) {
    assert(end >= buffer_.get() + used_ &&
           end <= buffer_.get() + capacity_ + kLargestReserve);
    used_ = static_cast<std::size_t>(end - buffer_.get());
  }

  // Input from p on as the scanner passes it on untouched: it leaves as it
  // came but for a CR put before each LF that no CR precedes. after_cr tells
  // whether the input byte before p was a CR, and is kept up to date. At
  // each Stop byte, settle(at, end) handles what begins there, writing
  // through this output, and returns where the input goes on, or null to
  // leave it to the caller. Returns where it stopped: at end, a Ctrl-Z or a
  // Stop byte that settle left.
  template <char Stop, typename Settle>
  const char *pass_through(const char *p, const char *end, bool &after_cr,
                           Settle settle);

  // Writes out what is gathered. Returns error().
  int flush();

  // 0, or the system's code for the first failed write.
  int error() const { return error_; }

private:
  // What copy_lines() may store past the end of what it keeps.
  static constexpr std::size_t kCopySlack = 16;

  // Unchanged input at least this long is written from where it lies rather
  // than copied: one more write costs less than the copy.
  static constexpr std::size_t kDirectWrite = 32 * 1024;

  // What is left of the buffer's size; reserve() may have gone past it.
  std::size_t room() const { return used_ < capacity_ ? capacity_ - used_ : 0; }
  void append_lines(const char *p, const char *end);
  void append_unchanged(const char *p, const char *end);
  void append(const char *bytes, std::size_t size);

  RawOutput &raw_;
  std::unique_ptr<char[]> buffer_; // room for reserve() past capacity_
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
};

// Text is copied with its CRs put in while its runs without a stop are
// short, as in a file of LF lines or a template, and goes out as it lies
// where a run is long, as in a file of CR LF lines.
template <char Stop, typename Settle>
const char *TextOutput::pass_through(const char *p, const char *end,
                                     bool &after_cr, Settle settle) {
  // With nothing gathered, a long run would go out in a single write: look
  // for one before copying anything.
  bool copy = used_ != 0;
  for (;;) {
    if (copy) {
      char *start = buffer_.get();
      Copied copied = copy_lines<Stop>(
          p, end, start + used_, start + capacity_ + kCopySlack, after_cr);
      used_ = static_cast<std::size_t>(copied.out - start);
      p = copied.in;
    }
    copy = true;
    if (p == end || (*p != Stop && *p != kCtrlZ)) { // a run left to this loop
      const char *run_end = find_run_end<Stop>(p, end, after_cr);
      if (run_end != p)
        after_cr = run_end[-1] == '\r';
      append_unchanged(p, run_end);
      p = run_end;
      if (p == end)
        return p;
      if (*p == '\n') {
        append("\r\n", 2);
        after_cr = false;
        ++p;
        continue;
      }
    }
    if (*p == kCtrlZ)
      return p;
    const char *next = settle(p, end);
    if (next == nullptr)
      return p;
    p = next;
    after_cr = next[-1] == '\r';
  }
}

} // namespace pctswap

#endif
