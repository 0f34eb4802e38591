#include "test_support.h"
#include "window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pctswap {
namespace {

std::string bits_of(std::uint64_t mask, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += (mask >> i & 1) != 0 ? '1' : '.';
  return text;
}

// The rules, byte by byte: an LF is bare unless a CR comes right before it,
// the byte before the window included; percent signs and Ctrl-Z stop text;
// a name may end at a percent sign or any byte up to the space.
TEST(WindowTest, ClassifiesEachByteByTheRules) {
  const std::string text("a\nb\r\n%x y\x1a\t\0\x1f!\x80\n\r\r\nz", 20);
  Window window = classify_bytes(text.data(), text.size(), false);
  EXPECT_EQ(bits_of(window.bare_lfs, 20), ".1.............1....");
  EXPECT_EQ(bits_of(window.stops, 20), ".....1...1..........");
  EXPECT_EQ(bits_of(window.name_ends, 20), ".1.111.1.1111..1111.");
  EXPECT_EQ(classify_bytes("\nx", 2, true).bare_lfs, 0u);
  EXPECT_EQ(classify_bytes("\nx", 2, false).bare_lfs, 1u);
}

#if defined(PCTSWAP_VECTOR16)
// The vector classification against its scalar twin, on windows drawn from
// the bytes that matter and their neighbours, at every alignment.
TEST(WindowTest, VectorMatchesTheScalarTwin) {
  const char alphabet[] = "%\n\r\x1a \t\0\x1f!$&a\x80\xff";
  std::string text;
  testing::Random random(99);
  for (int i = 0; i < 5000; ++i)
    text += alphabet[random.below(sizeof alphabet - 1)];
  for (std::size_t at = 0; at + 64 <= text.size(); ++at) {
    for (bool after_cr : {false, true}) {
      Window scalar = classify_bytes(text.data() + at, 64, after_cr);
      Window vector = classify_vector<Bytes16>(text.data() + at, after_cr);
      ASSERT_EQ(vector.bare_lfs, scalar.bare_lfs) << "at " << at;
      ASSERT_EQ(vector.stops, scalar.stops) << "at " << at;
      if (scalar.stops != 0) { // looked at only where there is a stop
        ASSERT_EQ(vector.name_ends, scalar.name_ends) << "at " << at;
      }
    }
  }
}
#endif

} // namespace
} // namespace pctswap
