// Masks held in 64-bit words, in which the bytes of a stretch of text have
// places in order, the first byte's lowest: one place a byte, or as many as
// a vector compare's mask gives each (see simd/bytes16.h).
#ifndef PCTSWAP_BITS_H
#define PCTSWAP_BITS_H

#include "compiler.h"

#include <cstddef>
#include <cstdint>

namespace pctswap {

// The bits below bit n, for n up to 64.
PCTSWAP_ALWAYS_INLINE std::uint64_t bits_below(std::size_t n) {
  return n < 64 ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
}

// The bits from bit n on, for n up to N.
template <unsigned N>
PCTSWAP_ALWAYS_INLINE std::uint64_t bits_from(unsigned n) {
  if constexpr (N < 64)
    return ~std::uint64_t{0} << n;
  else
    return ~bits_below(n);
}

// The position of the lowest set bit of bits, or otherwise where none is
// set, chosen without a branch: which it is, the data decides.
PCTSWAP_ALWAYS_INLINE std::size_t lowest_bit_or(std::uint64_t bits,
                                                std::size_t otherwise) {
  std::size_t at = lowest_bit(bits | std::uint64_t{1} << 63);
  std::size_t none = bits == 0;
  return at + ((otherwise - at) & (0 - none));
}

// The position of the lowest set bit of bits, which has none from bit N on,
// or N where none is set.
template <unsigned N>
PCTSWAP_ALWAYS_INLINE unsigned lowest_bit_below(std::uint64_t bits) {
  if constexpr (N < 64)
    return lowest_bit(bits | std::uint64_t{1} << N);
  else
    return static_cast<unsigned>(lowest_bit_or(bits, N));
}

} // namespace pctswap

#endif
