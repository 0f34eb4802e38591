#include "scan/find.h"

#include "text_mode/input.h"
#include "text_mode/line_ends.h"

namespace pctswap {
namespace {

// Whether byte, the one after previous, ends a run of text that leaves as it
// came.
bool ends_run(char previous, char byte) {
  return byte == '%' || byte == kCtrlZ || gets_cr(previous, byte);
}

} // namespace

const char *find_run_end(const char *p, const char *end, bool after_cr) {
  if (p == end || ends_run(after_cr ? '\r' : '\0', *p))
    return p;
  ++p; // from here on, the byte before p lies in the range too
#if defined(PCTSWAP_VECTOR16)
  auto ends = [](const char *at) {
    Bytes16 bytes = Bytes16::load(at);
    return lfs_that_get_crs(bytes, Bytes16::load(at - 1)) | bytes.equal('%') |
           bytes.equal(kCtrlZ);
  };
  // 64 bytes a step while nothing ends the run, then 16.
  for (; end - p >= 64; p += 64) {
    if ((ends(p) | ends(p + 16) | ends(p + 32) | ends(p + 48)).mask() != 0)
      break;
  }
  for (; end - p >= 16; p += 16) {
    if (std::uint64_t found = ends(p).mask())
      return p + first_byte(found);
  }
#endif
  for (; p != end; ++p)
    if (ends_run(p[-1], *p))
      return p;
  return end;
}

} // namespace pctswap
