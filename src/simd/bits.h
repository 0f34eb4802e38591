// Masks of the bits of a 64-bit word, where bit i stands for the i-th byte
// of a window of input.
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

// The bits above bit i.
PCTSWAP_ALWAYS_INLINE std::uint64_t bits_above(std::size_t i) {
  return ~std::uint64_t{1} << i;
}

// The position of the lowest set bit of bits, or otherwise where none is
// set, chosen without a branch: which it is, the data decides.
PCTSWAP_ALWAYS_INLINE std::size_t lowest_bit_or(std::uint64_t bits,
                                                std::size_t otherwise) {
  std::size_t at = lowest_bit(bits | std::uint64_t{1} << 63);
  std::size_t none = bits == 0;
  return at + ((otherwise - at) & (0 - none));
}

} // namespace pctswap

#endif
