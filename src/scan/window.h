// The input is read a window at a time: 64 bytes, or what is left of a block,
// sorted at once into bit masks of the bytes that matter to text mode and to
// the reference scanner. Bit i of a mask stands for the window's byte i. The
// loops that follow take one set bit after another, so that the ordinary
// bytes between them cost nothing each.
#ifndef PCTSWAP_SCAN_WINDOW_H
#define PCTSWAP_SCAN_WINDOW_H

#include "compiler.h"
#include "simd/bytes16.h"
#include "text_mode/input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pctswap {

struct Window {
  static constexpr std::size_t kSize = 64;

  std::size_t size; // at most kSize
  // LFs that no CR precedes. The CR LF pairs that text mode reads as LF it
  // writes as CR LF again, so these are the only bytes of passing text that
  // leave changed: each with a CR put before it.
  std::uint64_t bare_lfs;
  // Where text stops passing through: percent signs and Ctrl-Z.
  std::uint64_t stops;
  // Where a name may end: percent signs and every byte up to the space, a
  // set that holds every byte that ends or interrupts a name (the space,
  // NUL, CR and Ctrl-Z besides the percent sign) and few others. Sorted out
  // only where there is a stop.
  std::uint64_t name_ends;
};

// The scalar twin of classify(): the same masks, a byte at a time. It reads
// only the size bytes at p, and after_cr tells whether the byte before p is
// a CR.
inline Window classify_bytes(const char *p, std::size_t size, bool after_cr) {
  Window window{size, 0, 0, 0};
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char byte = static_cast<unsigned char>(p[i]);
    std::uint64_t bit = std::uint64_t{1} << i;
    if (byte == '\n' && !after_cr)
      window.bare_lfs |= bit;
    if (byte == '%' || byte == kCtrlZ)
      window.stops |= bit;
    if (byte == '%' || byte <= ' ')
      window.name_ends |= bit;
    after_cr = byte == '\r';
  }
  return window;
}

#if defined(PCTSWAP_VECTOR16)
// The masks of the 64 bytes at p, over the vector interface.
PCTSWAP_ALWAYS_INLINE Window classify_vector(const char *p, bool after_cr) {
  Bytes16 bytes[4] = {Bytes16::load(p), Bytes16::load(p + 16),
                      Bytes16::load(p + 32), Bytes16::load(p + 48)};
  auto where = [&](auto test) {
    return Bytes16::mask64(test(bytes[0]), test(bytes[1]), test(bytes[2]),
                           test(bytes[3]));
  };
  std::uint64_t lfs = where([](Bytes16 b) { return b.equal('\n'); });
  std::uint64_t crs = where([](Bytes16 b) { return b.equal('\r'); });
  std::uint64_t stops =
      where([](Bytes16 b) { return b.equal('%') | b.equal(kCtrlZ); });
  std::uint64_t name_ends = 0;
  if (stops != 0)
    name_ends = where([](Bytes16 b) { return b.equal('%') | b.at_most(' '); });
  std::uint64_t after_crs = crs << 1 | std::uint64_t{after_cr};
  return Window{Window::kSize, lfs & ~after_crs, stops, name_ends};
}
#endif

// The window at p: 64 bytes, or fewer where end comes first.
PCTSWAP_ALWAYS_INLINE Window classify(const char *p, const char *end,
                                      bool after_cr) {
  std::size_t size =
      std::min<std::size_t>(Window::kSize, static_cast<std::size_t>(end - p));
#if defined(PCTSWAP_VECTOR16)
  if (size == Window::kSize)
    return classify_vector(p, after_cr);
#endif
  return classify_bytes(p, size, after_cr);
}

} // namespace pctswap

#endif
