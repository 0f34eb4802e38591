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
#include "text_scan.h"

#include <cstddef>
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

// Translates output and gathers it into large writes. After the first failed
// write, everything else is dropped; the error is kept for the report.
class TextOutput {
public:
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

  // The first size bytes of store, already in the form they leave in, as
  // translate() puts them. The store is copied whole where there is room:
  // one fixed-size copy costs less than one of a varying size.
  template <std::size_t Padded>
  void write_translated(const char (&store)[Padded], std::size_t size) {
    if (capacity_ - used_ >= Padded) {
      std::memcpy(buffer_.get() + used_, store, Padded);
      used_ += size;
    } else {
      append(store, size);
    }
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

  // Bytes past the buffer's capacity that the vector steps may store into
  // and that are never written out.
  static constexpr std::size_t kStoreSlack = 16;

private:
  // Unchanged input at least this long is written from where it lies rather
  // than copied: one more write costs less than the copy.
  static constexpr std::size_t kDirectWrite = 32 * 1024;

  void append_lines(const char *p, const char *end);
  void append_unchanged(const char *p, const char *end);
  void append(const char *bytes, std::size_t size);

  RawOutput &raw_;
  std::unique_ptr<char[]> buffer_;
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
          p, end, start + used_, start + capacity_ + kStoreSlack, after_cr);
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
