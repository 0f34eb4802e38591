// How an LF leaves: text mode writes every LF as CR LF. The input reached the
// scanner with its CR LF pairs read as LF, so text that passes through gets a
// CR before each LF that no CR precedes, and nothing else changes; the
// program's own text (values, names written back, messages) gets one before
// every LF. Both the decision of which LFs get a CR and the store that puts
// them are written here once. put_step() puts 16 bytes at a time and
// put_bytes() is its twin, a byte at a time; put_text() and translate() put
// longer texts with them.
#ifndef PCTSWAP_TEXT_MODE_LINE_ENDS_H
#define PCTSWAP_TEXT_MODE_LINE_ENDS_H

#include "compiler.h"
#include "simd/bits.h"
#include "simd/bytes16.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pctswap {

// Which LFs of passing text get a CR: those that no CR precedes, the CR
// maybe the last byte before the text looked at. The rule in the three forms
// that the scans look at text in: a byte and the one before it; the masks of
// a stretch, with BitsPerByte places a byte, and 1 where a CR comes right
// before it; and 16 bytes with the 16 that begin a byte earlier.
PCTSWAP_ALWAYS_INLINE bool gets_cr(char before, char byte) {
  return byte == '\n' && before != '\r';
}

template <unsigned BitsPerByte>
PCTSWAP_ALWAYS_INLINE std::uint64_t lfs_that_get_crs(std::uint64_t lfs,
                                                     std::uint64_t crs,
                                                     std::uint64_t cr_before) {
  assert(cr_before <= 1);
  return lfs & ~(crs << BitsPerByte | cr_before);
}

#if defined(PCTSWAP_VECTOR16)
PCTSWAP_ALWAYS_INLINE Bytes16 lfs_that_get_crs(Bytes16 bytes,
                                               Bytes16 bytes_before) {
  return bytes.equal('\n').and_not(bytes_before.equal('\r'));
}
#endif

// Puts count CR LF pairs at out, 8 a store, and returns their end: the LFs
// of empty lines, each with its CR. It stores up to 14 bytes past that end,
// before out_limit.
PCTSWAP_ALWAYS_INLINE char *put_line_ends(char *out, const char *out_limit,
                                          std::size_t count) {
  static const char kLineEnds[17] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  for (std::size_t at = 0; at < 2 * count; at += 16) {
    assert(out + at + 16 <= out_limit);
    copy16(out + at, kLineEnds);
  }
  (void)out_limit;
  return out + 2 * count;
}

// put_step() takes a step of kStepSize bytes. It reads kStepReads bytes from
// its input: its own, and the next 16, which its copies may take along; and
// it stores up to kStepStores bytes from its output: its bytes, a CR for each,
// and the rest of a copy of 16 bytes. A step keeps at least one byte, so it
// stores up to kStepPast bytes past what it keeps.
inline constexpr std::size_t kStepSize = 16;
inline constexpr std::size_t kStepReads = 2 * kStepSize;
inline constexpr std::size_t kStepStores = 3 * kStepSize;
inline constexpr std::size_t kStepPast = kStepStores - 1;

// Stores the kStepSize bytes at in at out with a CR put before each LF that
// lfs marks, and returns where they end: 16 bytes and a CR for each marked
// LF past out. lfs has one bit for each marked byte, at every BitsPerByte-th
// place, in[i]'s at place i * BitsPerByte: a vector compare's mask may have
// more places than one a byte. The step is stored whole; then, from each LF
// on, the rest of it again, one byte further on, with the CR in the gap. The
// first LF, all that most steps hold, takes no branch: where there is none,
// its position is 16, and the copy and the CR land past what the step keeps.
// LFs in a row, as empty lines are, go out as CR LF pairs at once.
template <unsigned BitsPerByte = 1>
PCTSWAP_ALWAYS_INLINE char *put_step(char *out, const char *out_limit,
                                     const char *in, std::uint64_t lfs,
                                     const char *readable_end) {
  static_assert(kStepSize == 16, "a step is one copy of 16 bytes");
  // The places of the step's 16 bytes, and the first place of each.
  constexpr unsigned kPlaces = 16 * BitsPerByte;
  constexpr std::uint64_t kBytePlaces =
      ~std::uint64_t{0} / ((std::uint64_t{1} << BitsPerByte) - 1);
  assert(in + kStepReads <= readable_end && out + kStepStores <= out_limit &&
         (lfs & ~(kBytePlaces & bits_below(kPlaces))) == 0);
  (void)out_limit, (void)readable_end;
  copy16(out, in);
  unsigned first = lowest_bit_below<kPlaces>(lfs) / BitsPerByte;
  copy16(out + first + 1, in + first);
  out[first] = '\r';
  // Past the first LF, each byte goes one place further on.
  char *moved = out + (lfs != 0);
  for (lfs &= lfs - 1; lfs != 0;) {
    unsigned next = lowest_bit(lfs) / BitsPerByte;
    unsigned in_a_row =
        lowest_bit(~(lfs >> next * BitsPerByte) & kBytePlaces) / BitsPerByte;
    put_line_ends(moved + next, out_limit, in_a_row);
    moved += in_a_row;
    copy16(moved + next + in_a_row, in + next + in_a_row);
    lfs &= bits_from<kPlaces>((next + in_a_row) * BitsPerByte);
  }
  return moved + kStepSize;
}

// The twin of put_step(), a byte at a time: puts the size bytes at in at
// out, at most 64, with a CR before each LF that lfs marks, and returns the
// end of what it put. It reads and stores nothing past them.
inline char *put_bytes(char *out, const char *in, std::size_t size,
                       std::uint64_t lfs) {
  for (std::size_t i = 0; i < size; ++i) {
    if ((lfs >> i & 1) != 0)
      *out++ = '\r';
    *out++ = in[i];
  }
  return out;
}

// put_text() and translate() store up to kOverstore bytes past the end of
// what they put: a step's, or a chunk's.
inline constexpr std::size_t kOverstore = std::max(kStepPast, kChunkPast);

// Puts the size bytes at p, at most 64, at out as they leave: with a CR
// before each LF that lfs marks (bit i for p[i]). Returns the end of what it
// put, at most 2 * size bytes from out; it may store up to kOverstore bytes
// past that end, before out_limit. It goes a step at a time where each step
// may read what it reads, before readable_end, and a byte at a time where the
// last may not.
PCTSWAP_ALWAYS_INLINE char *put_text(char *out, const char *out_limit,
                                     const char *p, std::size_t size,
                                     std::uint64_t lfs,
                                     const char *readable_end) {
  assert(size <= 64 &&
         out_limit - out >= std::ptrdiff_t(2 * size + kOverstore));
  lfs &= bits_below(size);
  std::size_t steps_end = (size + kStepSize - 1) / kStepSize * kStepSize;
  // The last step begins a step before steps_end.
  std::size_t reads_end = steps_end + (kStepReads - kStepSize);
  if (readable_end - p < std::ptrdiff_t(reads_end))
    return put_bytes(out, p, size, lfs);
  // Each step keeps 16 bytes and its CRs, the last maybe fewer bytes.
  for (const char *in = p; in < p + size; in += kStepSize, lfs >>= kStepSize)
    out = put_step(out, out_limit, in, lfs & 0xFFFF, readable_end);
  return out - (steps_end - size);
}

// The LFs among the size bytes at p, at most 64: bit i for p[i]. Where 64
// bytes from p may be read, before readable_end, it reads them all.
PCTSWAP_ALWAYS_INLINE std::uint64_t lfs_among(const char *p, std::size_t size,
                                              const char *readable_end) {
#if defined(PCTSWAP_VECTOR16)
  if (readable_end - p >= 64) {
    auto lfs = [p](std::size_t at) {
      return Bytes16::load(p + at).equal('\n');
    };
    return Bytes16::mask64(lfs(0), lfs(16), lfs(32), lfs(48)) &
           bits_below(size);
  }
#endif
  (void)readable_end;
  std::uint64_t lfs = 0;
  for (std::size_t i = 0; i < size; ++i)
    lfs |= std::uint64_t{p[i] == '\n'} << i;
  return lfs;
}

// Puts text at out with every LF as CR LF, as the program's own text leaves,
// and returns the end of what it put, at most twice the text's size from
// out; it may store up to kOverstore bytes past that end, before out_limit.
// It reads the text and what follows it up to readable_end: a name kept in
// a key padded with zeros may be read past its end, a value in the
// environment may not.
PCTSWAP_ALWAYS_INLINE char *translate(std::string_view text,
                                      const char *readable_end, char *out,
                                      const char *out_limit) {
  const char *p = text.data();
  const char *end = p + text.size();
  assert(readable_end >= end);
  static_assert(kChunkSize == 64, "a piece is a chunk, and its LFs a mask");
  while (p != end) {
    std::size_t size =
        std::min<std::size_t>(kChunkSize, static_cast<std::size_t>(end - p));
    std::uint64_t lfs = lfs_among(p, size, readable_end);
    if (lfs == 0 && readable_end - p >= std::ptrdiff_t(kChunkSize)) {
      // Text without line ends, as names and many values are.
      assert(out + size + kChunkPast <= out_limit);
      out = copy_chunks(out, p, size);
    } else {
      out = put_text(out, out_limit, p, size, lfs, readable_end);
    }
    p += size;
  }
  return out;
}

} // namespace pctswap

#endif
