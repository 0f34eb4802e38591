// The search that every stage runs over its input: the first of a few bytes
// that matter in a run of ordinary ones. It looks at 16 bytes a step where
// SSE2 is at hand (every x86-64), and at one byte a step elsewhere.
#ifndef PCTSWAP_BYTE_SCAN_H
#define PCTSWAP_BYTE_SCAN_H

#include "compiler.h"

#if defined(PCTSWAP_SSE2)
#include <emmintrin.h>
#endif

namespace pctswap {

// The first byte in [p, end) that is one of Wanted, or end. Inlined where
// it is used, as the search is often over before a call would be.
template <char... Wanted>
PCTSWAP_ALWAYS_INLINE const char *find_first_of(const char *p,
                                                const char *end) {
#if defined(PCTSWAP_SSE2)
  for (; end - p >= 16; p += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i found = _mm_setzero_si128();
    ((found =
          _mm_or_si128(found, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Wanted)))),
     ...);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (mask != 0)
      return p + lowest_bit(mask);
  }
#endif
  while (p != end && ((*p != Wanted) && ...))
    ++p;
  return p;
}

} // namespace pctswap

#endif
