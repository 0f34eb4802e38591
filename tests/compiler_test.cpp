#include "compiler.h"
#include "simd/bytes16.h"

#include <gtest/gtest.h>

namespace pctswap {
namespace {

// The build says whether it meant to have the vector paths (an x86-64 or
// 64-bit ARM build with PCTSWAP_SIMD on); a compiler whose SSE2 or NEON the
// seam does not recognise would silently take the portable paths instead.
TEST(CompilerTest, VectorCodeIsBuiltWhereTheBuildExpectsIt) {
  EXPECT_EQ(kVectorCode, PCTSWAP_EXPECT_VECTOR_CODE != 0);
}

// A build meant to check assertions (PCTSWAP_ASSERTIONS) compiles them in
// whatever its build type, whose flags would otherwise leave them out.
TEST(CompilerTest, AssertionsAreCheckedWhereTheBuildAsksForThem) {
#if defined(NDEBUG)
  EXPECT_FALSE(PCTSWAP_EXPECT_ASSERTIONS) << "NDEBUG is defined";
#endif
}

TEST(CompilerTest, LowestBitOfEveryPosition) {
  for (unsigned at = 0; at < 32; ++at) {
    EXPECT_EQ(lowest_bit(std::uint32_t{1} << at), at);
    EXPECT_EQ(lowest_bit(~std::uint32_t{0} << at), at);
  }
  for (unsigned at = 0; at < 64; ++at) {
    EXPECT_EQ(lowest_bit(std::uint64_t{1} << at), at);
    EXPECT_EQ(lowest_bit(~std::uint64_t{0} << at), at);
  }
}

} // namespace
} // namespace pctswap
