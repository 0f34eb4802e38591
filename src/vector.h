// Sixteen bytes looked at as one: the small interface that the program's
// vector scans are written over, once, and the copies of 16 bytes that they
// make. An instruction set provides a Bytes16 in a namespace of its own, and
// where the build has one, PCTSWAP_VECTOR16 says so and pctswap::Bytes16 is
// it. SSE2 is the one today (every x86-64); a build without it takes the
// scalar twins of the scans.
#ifndef PCTSWAP_VECTOR_H
#define PCTSWAP_VECTOR_H

#include "compiler.h"

#include <cstdint>
#include <cstring>

#if defined(PCTSWAP_SSE2)
#include <emmintrin.h>
#endif

namespace pctswap {

// Copies 16 bytes: one load and one store on every CPU that has 16-byte
// registers, and a few word moves elsewhere.
PCTSWAP_ALWAYS_INLINE void copy16(char *to, const char *from) {
  std::memcpy(to, from, 16);
}

#if defined(PCTSWAP_SSE2)
namespace sse2 {

class Bytes16 {
public:
  static Bytes16 load(const char *p) {
    return Bytes16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  }
  // Each byte all ones where it equals byte, zero elsewhere; so are the
  // results of the operations below.
  Bytes16 equal(char byte) const {
    return Bytes16(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(byte)));
  }
  // Where the byte, taken as unsigned, is at most limit.
  Bytes16 at_most(unsigned char limit) const {
    __m128i lowest =
        _mm_min_epu8(bytes_, _mm_set1_epi8(static_cast<char>(limit)));
    return Bytes16(_mm_cmpeq_epi8(lowest, bytes_));
  }
  Bytes16 operator|(Bytes16 other) const {
    return Bytes16(_mm_or_si128(bytes_, other.bytes_));
  }
  // Where this is set and other is not.
  Bytes16 and_not(Bytes16 other) const {
    return Bytes16(_mm_andnot_si128(other.bytes_, bytes_));
  }
  // Bit i holds the top bit of byte i.
  std::uint32_t bits() const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes_));
  }

private:
  explicit Bytes16(__m128i bytes) : bytes_(bytes) {}
  __m128i bytes_;
};

} // namespace sse2

#define PCTSWAP_VECTOR16 1
using Bytes16 = sse2::Bytes16;
#endif

} // namespace pctswap

#endif
