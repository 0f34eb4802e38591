// The input is read a window at a time: 64 bytes, or what is left of a block,
// sorted at once into bit masks of the bytes that matter to text mode and to
// the reference scanner. Bit i of a mask stands for the window's byte i. The
// loops that follow take one set bit after another, so that the ordinary
// bytes between them cost nothing each.
#ifndef PCTSWAP_WINDOW_H
#define PCTSWAP_WINDOW_H

#include "bits.h"
#include "compiler.h"
#include "text_scan.h"
#include "vector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pctswap {

struct Window {
  static constexpr std::size_t kSize = 64;

  const char *start;
  std::size_t size; // at most kSize
  // LFs that no CR precedes. The CR LF pairs that text mode reads as LF it
  // writes as CR LF again, so these are the only bytes of passing text that
  // leave changed: each with a CR put before it.
  std::uint64_t bare_lfs;
  // Where text stops passing through: percent signs and Ctrl-Z.
  std::uint64_t stops;
  // Where a name may end: percent signs and every byte up to the space, a
  // set that holds every byte that ends or interrupts a name (the space,
  // NUL, CR and Ctrl-Z besides the percent sign) and few others.
  std::uint64_t name_ends;
};

// The scalar twin of classify(): the same masks, a byte at a time. It reads
// only the size bytes at p, and after_cr tells whether the byte before p is
// a CR.
inline Window classify_bytes(const char *p, std::size_t size, bool after_cr) {
  Window window{p, size, 0, 0, 0};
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

// The masks of 64 bytes at p, written over a vector of 16 bytes. Where a
// name may end matters only where a percent sign is, and is left out
// elsewhere.
template <typename Bytes16>
PCTSWAP_ALWAYS_INLINE Window classify_vector(const char *p, bool after_cr) {
  std::uint64_t lfs = 0, crs = 0, stops = 0, name_ends = 0;
  for (std::size_t at = 0; at < Window::kSize; at += 16) {
    Bytes16 bytes = Bytes16::load(p + at);
    lfs |= std::uint64_t{bytes.equal('\n').bits()} << at;
    crs |= std::uint64_t{bytes.equal('\r').bits()} << at;
    stops |= std::uint64_t{(bytes.equal('%') | bytes.equal(kCtrlZ)).bits()}
             << at;
  }
  if (stops != 0) {
    for (std::size_t at = 0; at < Window::kSize; at += 16) {
      Bytes16 bytes = Bytes16::load(p + at);
      name_ends |= std::uint64_t{(bytes.equal('%') | bytes.at_most(' ')).bits()}
                   << at;
    }
  }
  std::uint64_t after_crs = crs << 1 | std::uint64_t{after_cr};
  return Window{p, Window::kSize, lfs & ~after_crs, stops, name_ends};
}

// The window at p: 64 bytes, or fewer where end comes first.
PCTSWAP_ALWAYS_INLINE Window classify(const char *p, const char *end,
                                      bool after_cr) {
  std::size_t size =
      std::min<std::size_t>(Window::kSize, static_cast<std::size_t>(end - p));
#if defined(PCTSWAP_VECTOR16)
  if (size == Window::kSize)
    return classify_vector<Bytes16>(p, after_cr);
#endif
  return classify_bytes(p, size, after_cr);
}

} // namespace pctswap

#endif
