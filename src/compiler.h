// The few things the program asks of its compiler beyond standard C++: the
// position of a word's lowest set bit, a function made part of its caller,
// and which vector instructions may be used. Every other file says these
// through this one, so that a new compiler needs only a branch here.
#ifndef PCTSWAP_COMPILER_H
#define PCTSWAP_COMPILER_H

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

// PCTSWAP_ALWAYS_INLINE: inline, and inlined even where the compiler would
// rather make a call (the steps of the hot loop, each cheaper than a call).
//
// PCTSWAP_SSE2: the compiler targets a CPU with SSE2, every x86-64 and most
// 32-bit x86 builds; PCTSWAP_NEON: a 64-bit ARM CPU, which always has NEON
// (32-bit ARM takes the portable code). Neither is set where the build asked
// for the portable code alone (PCTSWAP_NO_SIMD, from the CMake option
// PCTSWAP_SIMD=OFF).
#if defined(_MSC_VER) && !defined(__clang__)
#define PCTSWAP_ALWAYS_INLINE __forceinline
#if (defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)) &&           \
    !defined(PCTSWAP_NO_SIMD)
#define PCTSWAP_SSE2 1
#elif defined(_M_ARM64) && !defined(PCTSWAP_NO_SIMD)
#define PCTSWAP_NEON 1
#endif
#else
#define PCTSWAP_ALWAYS_INLINE [[gnu::always_inline]] inline
#if defined(__SSE2__) && !defined(PCTSWAP_NO_SIMD)
#define PCTSWAP_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__) && !defined(PCTSWAP_NO_SIMD)
#define PCTSWAP_NEON 1
#endif
#endif

namespace pctswap {

// The number of zero bits below the lowest set bit of bits, which is not 0.
PCTSWAP_ALWAYS_INLINE unsigned lowest_bit(std::uint32_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long at;
  _BitScanForward(&at, bits);
  return static_cast<unsigned>(at);
#else
  return static_cast<unsigned>(__builtin_ctz(bits));
#endif
}

PCTSWAP_ALWAYS_INLINE unsigned lowest_bit(std::uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64)
  unsigned long at;
  _BitScanForward64(&at, bits);
  return static_cast<unsigned>(at);
#elif defined(_MSC_VER) && !defined(__clang__)
  std::uint32_t low = static_cast<std::uint32_t>(bits);
  return low != 0 ? lowest_bit(low)
                  : 32 + lowest_bit(static_cast<std::uint32_t>(bits >> 32));
#else
  return static_cast<unsigned>(__builtin_ctzll(bits));
#endif
}

} // namespace pctswap

#endif
