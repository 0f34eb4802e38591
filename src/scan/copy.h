// The copy of plain text: input up to the next percent sign or Ctrl-Z, as it
// leaves, with a CR before each LF that no CR precedes. Most input is plain
// text, and a step of 16 bytes that finds its LFs and stops and puts itself
// out at once goes faster than windows of 64 (see bench/README.md).
#ifndef PCTSWAP_SCAN_COPY_H
#define PCTSWAP_SCAN_COPY_H

#include "compiler.h"
#include "scan/find.h"
#include "scan/window.h"
#include "simd/bits.h"
#include "simd/bytes16.h"
#include "text_mode/input.h"
#include "text_mode/line_ends.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pctswap {

// Where copy_text() got to in the input and in its output.
struct Copied {
  const char *in;
  char *out;
};

// The most that copy_text() copies in one call, give or take a step, which
// bounds the room it needs in the output.
inline constexpr std::size_t kLongestCopy = 1024;

// The room that copy_text() needs in out: each byte it may copy with a CR,
// and what a step stores past what it keeps.
inline constexpr std::size_t kCopyRoom =
    2 * (kLongestCopy + Window::kSize) + kOverstore;

// Copies input from p to out as it leaves, up to the first percent sign or
// Ctrl-Z, and returns there; or earlier, after kLongestCopy bytes. The
// last bytes of the input, which a step may not read past, go a run at a
// time, up to each LF that gets a CR, and so does all of it where the build
// has no vector. after_cr tells whether the byte before p is a CR, and is
// kept up to date.
PCTSWAP_ALWAYS_INLINE Copied copy_text(const char *p, const char *end,
                                       char *out, const char *out_limit,
                                       bool &after_cr) {
  assert(out_limit - out >= std::ptrdiff_t(kCopyRoom));
  (void)out_limit;
  const char *start = p;
#if defined(PCTSWAP_VECTOR16)
  // A step's masks keep one bit of each byte's.
  constexpr unsigned kBits = Bytes16::kBitsPerByte;
  std::uint64_t cr_before = after_cr; // the byte before the step is a CR
  // A step reads 32 bytes: its own, and 16 more that put_step() may copy.
  if (end - p >= 32) {
    const char *last_step =
        p + std::min<std::ptrdiff_t>(end - p - 32, kLongestCopy - 1);
    while (p <= last_step) {
      Bytes16 bytes = Bytes16::load(p);
      std::uint64_t crs = bytes.equal('\r').mask() & kLowBitOfEachByte;
      std::uint64_t bare_lfs = bytes.equal('\n').mask() & kLowBitOfEachByte &
                               ~(crs << kBits | cr_before);
      if (std::uint64_t stops =
              (bytes.equal('%') | bytes.equal(kCtrlZ)).mask()) {
        unsigned kept = first_byte(stops);
        out += kept + put_step<kBits>(out, out_limit, p,
                                      bare_lfs & bits_below(kept * kBits), end);
        p += kept;
        break;
      }
      // A whole step, the common case: where the next one begins in the input
      // does not wait for this one's work.
      out += 16 + put_step<kBits>(out, out_limit, p, bare_lfs, end);
      p += 16;
      cr_before = crs >> 15 * kBits;
    }
  }
  if (p != start)
    after_cr = p[-1] == '\r';
#endif
  // The rest a run at a time, up to each LF that gets a CR; a run may be
  // as long as the input, so each is cut where the copy reaches its longest.
  while (p != end && p - start < std::ptrdiff_t(kLongestCopy)) {
    const char *run_limit =
        p + std::min(end - p, std::ptrdiff_t(kLongestCopy) - (p - start));
    const char *run_end = find_run_end(p, run_limit, after_cr);
    assert(out + (run_end - p) + 2 <= out_limit);
    std::memcpy(out, p, static_cast<std::size_t>(run_end - p));
    out += run_end - p;
    if (run_end != p)
      after_cr = run_end[-1] == '\r';
    p = run_end;
    if (p == run_limit || *p != '\n')
      break;
    out = put_bytes(out, p, 1, 1);
    ++p;
    after_cr = false;
  }
  return {p, out};
}

} // namespace pctswap

#endif
