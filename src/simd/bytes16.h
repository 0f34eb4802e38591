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
// from it. mask32() and mask64() gather two results, 32 bytes, or four, 64
// bytes, into one word with one bit for each byte.
#ifndef PCTSWAP_SIMD_BYTES16_H
#define PCTSWAP_SIMD_BYTES16_H

#include "compiler.h"

#include <cassert>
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

// copy_chunks() copies chunks of this size, the last one whole, so it reads
// and stores up to kChunkPast bytes past the bytes it copies, at least one.
inline constexpr std::size_t kChunkSize = 64;
inline constexpr std::size_t kChunkPast = kChunkSize - 1;

// Copies size bytes, at least one, a chunk at a time: pieces of text of many
// sizes go in steps of one size, which cost less than steps of the size that
// each piece has, and a piece of up to a chunk, as most are, in one step that
// is taken whatever its size, without a branch. Returns where the copy ends.
PCTSWAP_ALWAYS_INLINE char *copy_chunks(char *to, const char *from,
                                        std::size_t size) {
  static_assert(kChunkSize == 4 * 16, "a chunk is four copies of 16 bytes");
  assert(size != 0);
  std::size_t at = 0;
  do {
    copy16(to + at, from + at);
    copy16(to + at + 16, from + at + 16);
    copy16(to + at + 32, from + at + 32);
    copy16(to + at + 48, from + at + 48);
    at += kChunkSize;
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
