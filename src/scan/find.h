// The searches over the input: the first of a few bytes that matter in a
// run of ordinary ones, where a name may end, and where a run of text that
// leaves unchanged ends.
// Each looks at 16 bytes a step where the build has a vector of them, and
// at one byte a step elsewhere.
#ifndef PCTSWAP_SCAN_FIND_H
#define PCTSWAP_SCAN_FIND_H

#include "compiler.h"
#include "simd/bytes16.h"

#include <cstddef>
#include <cstdint>

namespace pctswap {

// The first byte in [p, end) that is one of Wanted, or end. Inlined where
// it is used, as the search is often over before a call would be.
template <char... Wanted>
PCTSWAP_ALWAYS_INLINE const char *find_first_of(const char *p,
                                                const char *end) {
#if defined(PCTSWAP_VECTOR16)
  for (; end - p >= 16; p += 16) {
    Bytes16 bytes = Bytes16::load(p);
    if (std::uint64_t found = (bytes.equal(Wanted) | ...).mask())
      return p + first_byte(found);
  }
#endif
  while (p != end && ((*p != Wanted) && ...))
    ++p;
  return p;
}

// name_ends_in() looks at this many bytes, and reads them all.
inline constexpr std::size_t kNameWindow = 32;

// Where a name may end among the kNameWindow bytes at p: a bit for each
// byte, p[i]'s at place i, that is a percent sign, or any byte up to the
// space, which holds every byte that ends or interrupts a name (the space,
// NUL, CR, Ctrl-Z) and the few others that no name in a template holds.
PCTSWAP_ALWAYS_INLINE std::uint64_t name_ends_in(const char *p) {
#if defined(PCTSWAP_VECTOR16)
  static_assert(kNameWindow == 2 * 16, "the window is two vectors");
  auto ends = [](Bytes16 bytes) {
    return bytes.equal('%') | bytes.at_most(' ');
  };
  return Bytes16::mask32(ends(Bytes16::load(p)), ends(Bytes16::load(p + 16)));
#else
  std::uint64_t ends = 0;
  for (std::size_t at = 0; at < kNameWindow; ++at)
    ends |=
        std::uint64_t{p[at] == '%' || static_cast<unsigned char>(p[at]) <= ' '}
        << at;
  return ends;
#endif
}

// The first byte in [p, end) that ends a run of text that leaves as it came:
// a percent sign, a Ctrl-Z, or an LF that no CR precedes; or end. after_cr
// tells whether the byte before p is a CR. Runs are long where this is
// called, as a whole file of CR LF lines is, so a call costs nothing
// against the run, and keeps the loops it is called from small.
const char *find_run_end(const char *p, const char *end, bool after_cr);

} // namespace pctswap

#endif
