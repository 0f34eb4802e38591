// Sixteen bytes looked at as one: the small interface that the program's
// vector scans are written over, once. An instruction set provides a Bytes16
// in a namespace of its own (sse2.h, neon.h); where the build has one,
// PCTSWAP_VECTOR16 says so and pctswap::Bytes16 is it. A build without one
// takes the scalar twin of each scan.
//
// A Bytes16 is compared with a byte, each byte all ones where it matches
// and zero elsewhere, and the results are combined. Its mask() gathers the
// result into a word with kBitsPerByte bits for each byte, all set where the
// byte matched, the first byte's lowest; first_byte() reads the first match
// from it. mask64() gathers four results, 64 bytes, into one word with one
// bit for each byte.
#ifndef PCTSWAP_SIMD_BYTES16_H
#define PCTSWAP_SIMD_BYTES16_H

#include "compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(PCTSWAP_SSE2)
#include "simd/sse2.h"
#elif defined(PCTSWAP_NEON)
#include "simd/neon.h"
#endif

namespace pctswap {

// Copies 16 bytes: one load and one store on every CPU that has 16-byte
// registers, and a few word moves elsewhere.
PCTSWAP_ALWAYS_INLINE void copy16(char *to, const char *from) {
  std::memcpy(to, from, 16);
}

// The most that copy_chunks() reads and stores past what it copies.
inline constexpr std::size_t kChunkOverstore = 64;

// Copies size bytes, 64 at a time: pieces of text of many sizes go in steps
// of one size, which cost less than steps of the size that each piece has,
// and a piece of up to 64 bytes, as most are, in one step that is taken
// whatever its size, without a branch. Returns where the copy ends. It reads
// and stores up to kChunkOverstore bytes past it.
PCTSWAP_ALWAYS_INLINE char *copy_chunks(char *to, const char *from,
                                        std::size_t size) {
  std::size_t at = 0;
  do {
    copy16(to + at, from + at);
    copy16(to + at + 16, from + at + 16);
    copy16(to + at + 32, from + at + 32);
    copy16(to + at + 48, from + at + 48);
    at += 64;
  } while (at < size);
  return to + size;
}

#if defined(PCTSWAP_SSE2)
#define PCTSWAP_VECTOR16 1
using Bytes16 = sse2::Bytes16;
#elif defined(PCTSWAP_NEON)
#define PCTSWAP_VECTOR16 1
using Bytes16 = neon::Bytes16;
#endif

#if defined(PCTSWAP_VECTOR16)
// The position of the first byte that mask, a mask() of Bytes16 that is not
// 0, marks.
PCTSWAP_ALWAYS_INLINE unsigned first_byte(std::uint64_t mask) {
  return lowest_bit(mask) / Bytes16::kBitsPerByte;
}

// The lowest of each byte's bits in a mask(): a mask with one bit a byte.
inline constexpr std::uint64_t kLowBitOfEachByte =
    ~std::uint64_t{0} / ((std::uint64_t{1} << Bytes16::kBitsPerByte) - 1);
#endif

// The vector paths are built in: tests check that the builds meant to have
// them do.
inline constexpr bool kVectorCode =
#if defined(PCTSWAP_VECTOR16)
    true;
#else
    false;
#endif

} // namespace pctswap

#endif
