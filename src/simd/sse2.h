// Bytes16 on SSE2, which every x86-64 CPU has: a compare sets a byte to all
// ones, and movemask gathers the top bit of each byte into a bit.
#ifndef PCTSWAP_SIMD_SSE2_H
#define PCTSWAP_SIMD_SSE2_H

#include <cstdint>
#include <emmintrin.h>

namespace pctswap::sse2 {

class Bytes16 {
public:
  static constexpr unsigned kBitsPerByte = 1;

  static Bytes16 load(const char *p) {
    return Bytes16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  }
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
  std::uint64_t mask() const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes_));
  }
  static std::uint64_t mask32(Bytes16 first, Bytes16 second) {
    return first.mask() | second.mask() << 16;
  }
  static std::uint64_t mask64(Bytes16 first, Bytes16 second, Bytes16 third,
                              Bytes16 fourth) {
    return first.mask() | second.mask() << 16 | third.mask() << 32 |
           fourth.mask() << 48;
  }

private:
  explicit Bytes16(__m128i bytes) : bytes_(bytes) {}
  __m128i bytes_;
};

} // namespace pctswap::sse2

#endif
