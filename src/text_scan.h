// The scans of text mode over input that passes through: where a run that
// leaves unchanged ends, and a copy of short runs with their CRs put in.
// Where the build has a vector of 16 bytes (vector.h) they take 16 bytes a
// step; elsewhere the first goes a byte at a time and the second leaves all
// to the first.
#ifndef PCTSWAP_TEXT_SCAN_H
#define PCTSWAP_TEXT_SCAN_H

#include "byte_scan.h"
#include "vector.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace pctswap {

inline constexpr char kCtrlZ = '\x1a';

// Whether byte, the one after previous, stops a run that passes through:
// the Stop byte, Ctrl-Z, or an LF that no CR precedes.
template <char Stop> inline bool stops_run(char previous, char byte) {
  return byte == Stop || byte == kCtrlZ || (byte == '\n' && previous != '\r');
}

// The first byte in [p, end) that stops a run that passes through, or end.
// after_cr tells whether the byte before p is a CR.
template <char Stop>
inline const char *find_run_end(const char *p, const char *end, bool after_cr) {
  if (p == end || stops_run<Stop>(after_cr ? '\r' : '\0', *p))
    return p;
  ++p; // from here on, the byte before p lies in the range too
#if defined(PCTSWAP_VECTOR16)
  // The stops among the 16 bytes at p.
  auto stops = [](const char *at) {
    Bytes16 bytes = Bytes16::load(at);
    Bytes16 after_crs = Bytes16::load(at - 1).equal('\r');
    return bytes.equal('\n').and_not(after_crs) | bytes.equal(Stop) |
           bytes.equal(kCtrlZ);
  };
  // Most runs are short; long ones, as whole files of CR LF lines are, go
  // 64 bytes a step.
  if (end - p >= 16) {
    if (std::uint32_t found = stops(p).bits())
      return p + lowest_bit(found);
    p += 16;
  }
  for (; end - p >= 64; p += 64) {
    if ((stops(p) | stops(p + 16) | stops(p + 32) | stops(p + 48)).bits() != 0)
      break;
  }
  for (; end - p >= 16; p += 16) {
    if (std::uint32_t found = stops(p).bits())
      return p + lowest_bit(found);
  }
#endif
  for (; p != end; ++p)
    if (stops_run<Stop>(p[-1], *p))
      return p;
  return end;
}

// Puts count CR LF pairs at out, 8 a step, and returns their end: the LFs
// of empty lines, each with the CR that text mode puts before a bare LF. It
// stores up to 14 bytes past that end, before out_limit.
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

// Stores the 16 bytes at in at out with a CR put before each LF that lfs
// marks (bit i for in[i]), and returns how many CRs it put. The step is
// stored whole; then, from each LF on, the rest of it again, one byte
// further on, with the CR in the gap. The first LF, all that most steps
// hold, takes no branch: where there is none, its position is 16, and the
// copy and the CR land past what the step keeps. It reads up to 32 bytes
// from in, before readable_end, and stores up to 48 from out, before
// out_limit.
PCTSWAP_ALWAYS_INLINE unsigned put_step(char *out, const char *out_limit,
                                        const char *in, std::uint32_t lfs,
                                        const char *readable_end) {
  assert(in + 32 <= readable_end && out + 48 <= out_limit);
  (void)out_limit, (void)readable_end;
  copy16(out, in);
  unsigned first = lowest_bit(lfs | 0x10000);
  copy16(out + first + 1, in + first);
  out[first] = '\r';
  unsigned added = lfs != 0;
  for (lfs &= lfs - 1; lfs != 0;) { // short lines
    // LFs in a row, with empty lines between them, all at once.
    unsigned next = lowest_bit(lfs);
    unsigned in_a_row = lowest_bit(~(lfs >> next));
    put_line_ends(out + next + added, out_limit, in_a_row);
    added += in_a_row;
    copy16(out + next + in_a_row + added, in + next + in_a_row);
    lfs &= ~std::uint32_t{0} << (next + in_a_row);
  }
  return added;
}

// Where copy_lines got to in the input and in its output.
struct Copied {
  const char *in;
  char *out;
};

// The most that copy_lines copies in one call: a longer run may go out as
// it lies, which the caller decides.
inline constexpr std::size_t kLongestCopy = 1024;

// Copies input from p to out, 16 bytes a step, with a CR put before each LF
// that no CR precedes, up to the first Stop byte or Ctrl-Z. It returns at
// that byte, or earlier where the rest is left to the caller: after
// kLongestCopy bytes, with fewer than 32 bytes of input left, or with too
// little room in out: it may store up to out_limit, 48 bytes past where it
// begins a step. after_cr tells whether the byte before p is a CR, and is kept
// up to date.
template <char Stop>
inline Copied copy_lines(const char *p, const char *end, char *out,
                         const char *out_limit, bool &after_cr) {
#if defined(PCTSWAP_VECTOR16)
  if (end - p < 32)
    return {p, out};
  // A step reads 32 bytes of input and stores up to 48 bytes.
  const char *last_step =
      p + std::min<std::ptrdiff_t>(end - p - 32, kLongestCopy);
  const char *out_last_step = out_limit - 48;
  const char *start = p;
  std::uint32_t cr_before = after_cr; // the byte before the step is a CR
  while (p <= last_step && out <= out_last_step) {
    Bytes16 bytes = Bytes16::load(p);
    std::uint32_t crs = bytes.equal('\r').bits();
    std::uint32_t bare_lfs = bytes.equal('\n').bits() & ~(crs << 1 | cr_before);
    std::uint32_t others = (bytes.equal(Stop) | bytes.equal(kCtrlZ)).bits();
    if (others != 0) { // the step up to the Stop byte or Ctrl-Z
      unsigned kept = lowest_bit(others);
      out += kept +
             put_step(out, out_limit, p, bare_lfs & ((1u << kept) - 1), end);
      p += kept;
      break;
    }
    // A whole step, the common case: where the next one begins in the input
    // does not wait for this one's work.
    out += 16 + put_step(out, out_limit, p, bare_lfs, end);
    p += 16;
    cr_before = crs >> 15;
  }
  if (p != start)
    after_cr = p[-1] == '\r';
#else
  (void)end, (void)out_limit, (void)after_cr;
#endif
  return {p, out};
}

} // namespace pctswap

#endif
