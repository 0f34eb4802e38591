#include "scan/window.h"
#include "test_support.h"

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

} // namespace
} // namespace pctswap
