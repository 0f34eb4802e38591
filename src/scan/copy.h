// The copy of plain text: input up to the next percent sign or Ctrl-Z, as it
// leaves, with a CR before each LF that no CR precedes. Most input is plain
// text, and a step of 16 bytes that finds its LFs and stops and puts itself
// out at once is the fastest way through it (see bench/README.md).
#ifndef PCTSWAP_SCAN_COPY_H
#define PCTSWAP_SCAN_COPY_H

#include "compiler.h"
#include "scan/find.h"
#include "simd/bits.h"
#include "simd/bytes16.h"
#include "text_mode/input.h"
#include "text_mode/line_ends.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pctswap {

// Where copy_text() got to in the input and in its output.
struct Copied {
  const char *in;
  char *out;
};

// The least room from out that copy_text() is given: enough for one step,
// and for a run's first byte with a CR.
inline constexpr std::size_t kCopyRoom = kStepStores;

// Copies input from p to out as it leaves, up to the first percent sign or
// Ctrl-Z, and returns there; or earlier, where the room before out_limit
// runs short, which it never stores past. At a percent sign,
// settle(p, out, name_ends) may settle the reference there first: where it
// does, it returns true with p and out past it, and the copy goes on.
// name_ends marks where the name after p may end, bit i for p[1 + i], among
// at least the 16 bytes after p. settle() is called only where
// Settle::kReads bytes from p may be read, before end, and Settle::kStores
// bytes stored from out, before out_limit. The last bytes of the input, which
// a step may not read past, go a run at a time, up to each LF that gets a CR
// and as far as the room goes, and so does all of it where the build has no
// vector. after_cr tells whether the byte before p is a CR, and is kept up to
// date.
template <typename Settle>
PCTSWAP_ALWAYS_INLINE Copied copy_text(const char *p, const char *end,
                                       char *out, const char *out_limit,
                                       bool &after_cr, Settle &&settle) {
  using Settler = std::remove_reference_t<Settle>;
  static_assert(kNameWindow <= kStepReads, "a step reads its name window");
  assert(out_limit - out >= std::ptrdiff_t(kCopyRoom));
#if defined(PCTSWAP_VECTOR16)
  // A step's masks have kBits places for each byte.
  constexpr unsigned kBits = Bytes16::kBitsPerByte;
  // What a step reads, and what it stores from where it puts its bytes,
  // with a reference settled at a stop in it.
  constexpr std::size_t kReads =
      std::max(kStepReads, kStepSize - 1 + Settler::kReads);
  constexpr std::size_t kStores =
      std::max(kStepStores, 2 * (kStepSize - 1) + Settler::kStores);
  std::uint64_t cr_before_step = after_cr; // 1 where the byte before p is a CR
  while (end - p >= std::ptrdiff_t(kReads) &&
         out_limit - out >= std::ptrdiff_t(kStores)) {
    // As many steps as the input's end and the room allow: each puts its
    // bytes at most twice their size further on than the one before.
    std::size_t steps =
        1 +
        std::min(static_cast<std::size_t>(end - p) - kReads,
                 (static_cast<std::size_t>(out_limit - out) - kStores) / 2) /
            kStepSize;
    for (const char *last_step = p + (steps - 1) * kStepSize; p <= last_step;) {
      Bytes16 bytes = Bytes16::load(p);
      std::uint64_t crs = bytes.equal('\r').mask() & kLowBitOfEachByte;
      std::uint64_t lfs = lfs_that_get_crs<kBits>(
          bytes.equal('\n').mask() & kLowBitOfEachByte, crs, cr_before_step);
      if (std::uint64_t stops =
              (bytes.equal('%') | bytes.equal(kCtrlZ)).mask()) {
        unsigned before_stop = first_byte(stops);
        // Found from the step's start, where a reference's name ends does
        // not wait for where the reference begins.
        std::uint64_t name_ends = name_ends_in(p) >> before_stop >> 1;
        out = put_step<kBits>(out, out_limit, p,
                              lfs & bits_below(before_stop * kBits), end) -
              (kStepSize - before_stop);
        p += before_stop;
        assert(end - p >= std::ptrdiff_t(Settler::kReads) &&
               out_limit - out >= std::ptrdiff_t(Settler::kStores));
        if (*p != '%' || !settle(p, out, name_ends)) {
          after_cr = before_stop != 0 ? p[-1] == '\r' : cr_before_step != 0;
          return {p, out};
        }
        cr_before_step = 0;
        // The steps left stay within the room unless the reference took
        // more of it than twice the bytes it took of the input.
        if (out_limit - out < (last_step - p) * 2 + std::ptrdiff_t(kStores))
          break;
        continue;
      }
      // A whole step, the common case: where the next one begins in the
      // input does not wait for this one's work.
      out = put_step<kBits>(out, out_limit, p, lfs, end);
      p += kStepSize;
      cr_before_step = crs >> (kStepSize - 1) * kBits;
    }
  }
  after_cr = cr_before_step != 0;
  if (end - p >= std::ptrdiff_t(kReads))
    return {p, out}; // the room ran short
#endif
  // The rest a run at a time, up to each LF that gets a CR and as far as the
  // room goes: a run may be as long as the input.
  while (p != end && out_limit - out > 2) {
    const char *run_limit = p + std::min(end - p, out_limit - out - 2);
    const char *run_end = find_run_end(p, run_limit, after_cr);
    std::memcpy(out, p, static_cast<std::size_t>(run_end - p));
    out += run_end - p;
    if (run_end != p)
      after_cr = run_end[-1] == '\r';
    p = run_end;
    if (p == run_limit)
      break;
    if (*p == '%') {
      if (end - p < std::ptrdiff_t(std::max(Settler::kReads, kNameWindow)) ||
          out_limit - out < std::ptrdiff_t(Settler::kStores) ||
          !settle(p, out, name_ends_in(p) >> 1))
        break;
      after_cr = false;
      continue;
    }
    if (*p != '\n')
      break;
    out = put_bytes(out, p, 1, 1);
    ++p;
    after_cr = false;
  }
  return {p, out};
}

} // namespace pctswap

#endif
