// The search that every stage runs over its input: the first of a few bytes
// that matter in a run of ordinary ones. It looks at 16 bytes a step where
// the build has a vector of them (vector.h), and at one byte a step
// elsewhere.
#ifndef PCTSWAP_BYTE_SCAN_H
#define PCTSWAP_BYTE_SCAN_H

#include "compiler.h"
#include "vector.h"

namespace pctswap {

// The first byte in [p, end) that is one of Wanted, or end. Inlined where
// it is used, as the search is often over before a call would be.
template <char... Wanted>
PCTSWAP_ALWAYS_INLINE const char *find_first_of(const char *p,
                                                const char *end) {
#if defined(PCTSWAP_VECTOR16)
  for (; end - p >= 16; p += 16) {
    Bytes16 bytes = Bytes16::load(p);
    std::uint32_t found = (bytes.equal(Wanted) | ...).bits();
    if (found != 0)
      return p + lowest_bit(found);
  }
#endif
  while (p != end && ((*p != Wanted) && ...))
    ++p;
  return p;
}

} // namespace pctswap

#endif
