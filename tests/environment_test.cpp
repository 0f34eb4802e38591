#include "environment.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace pctswap {
namespace {

using testing::check;
using testing::Lookup;

class EnvironmentTest : public ::testing::Test {
protected:
  // A skip here ends only this function: callers return when IsSkipped().
  void use_locale(const char *name) {
#ifdef _WIN32
    GTEST_SKIP() << "locale " << name
                 << ": Windows takes letter case from the ANSI code page, "
                    "not from the C library's locale";
#else
    if (std::setlocale(LC_CTYPE, name) == nullptr)
      GTEST_SKIP() << "locale " << name << " is not installed";
#endif
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(EnvironmentTest, LookupRules) {
  const Lookup lookups[] = {
      {{"HOME=C:\\x"}, "HOME", "C:\\x"},
      {{"HOME=C:\\x"}, "home", "C:\\x"},
      {{"HOME=C:\\x"}, "HOM", std::nullopt},
      {{"HOME=C:\\x"}, "HOMEX", std::nullopt},
      {{"HOME=C:\\x"}, "", std::nullopt},
      {{"EMPTY="}, "empty", ""},
      {{"Path=first", "PATH=second"}, "PATH", "first"},
      {{"PATH=second", "Path=first"}, "path", "second"},
      {{"A=B=C"}, "A", "B=C"},
      {{"A=B=C"}, "a=b", "C"},
      {{"A=B=C"}, "A=B=C", std::nullopt},
      {{"A=B"}, "A=B", std::nullopt},
      {{"a=b=1", "A=B=2"}, "A=b", "1"},
      {{"LS=a=b=c=d"}, "ls=A=B", "c=d"},
      {{"=C:=C:\\dir", "C:=x"}, "=C:", std::nullopt},
      {{"=C:=C:\\dir", "C:=x"}, "c:", "x"},
      {{"NOEQUALS", "N=1"}, "NOEQUALS", std::nullopt},
      {{"N A M E=spaced"}, "n a m e", "spaced"},
      {{"A\nB=x"}, "a\nb", "x"},
  };
  for (const Lookup &lookup : lookups)
    check(lookup);
}

TEST_F(EnvironmentTest, CLocaleFoldsOnlyAsciiLetters) {
  use_locale("C");
  if (IsSkipped())
    return;
  check({{"CAF\xC9=1"}, "caf\xE9", std::nullopt});
  check({{"CAF\xC9=1"}, "caf\xC9", "1"});
  check({{"\xFF\xFE=raw"}, "\xFF\xFE", "raw"});
}

TEST_F(EnvironmentTest, Utf8LocaleFoldsEveryLetter) {
  use_locale("C.UTF-8");
  if (IsSkipped())
    return;
  check({{"CAF\xC3\x89=1"}, "caf\xC3\xA9", "1"}); // CAFÉ, café
  check({{"\xCE\xA3\xCE\xA9=greek"}, "\xCF\x83\xCF\x89", "greek"}); // ΣΩ, σω
  check({{"\xFF"
          "A=1"},
         "\xFF"
         "A",
         std::nullopt}); // not valid text
  check({{"\xFF"
          "A=1",
          "B=2"},
         "b",
         "2"});
  check({{"CAF\xC3=1"}, "caf\xC3", std::nullopt}); // a cut character
  // The Kelvin sign folds to k but is three bytes long: a name matches only
  // an entry whose name has its own length in bytes.
  const char kelvin[] = "\xE2\x84\xAA";
  check({{std::string(kelvin) + "=sign"}, "k", std::nullopt});
  check({{std::string(kelvin) + "=sign", "K=letter"}, "k", "letter"});
  check({{"k=x=y"}, kelvin, std::nullopt});
  check({{"k=x=y"}, std::string(kelvin) + "=x", std::nullopt});
  // An entry whose text stops being valid after its first name still
  // answers to that name.
  check({{"A=\xFF=x"}, "a", "\xFF=x"});
  check({{"A=\xFF=x"}, "a=\xFF", std::nullopt});
}

// Entries that are case twins and hold little but "=" answer to many names
// each; the earlier twin gives every one of them its value.
TEST_F(EnvironmentTest, CaseTwinsFullOfEqualsSigns) {
  std::string first = "X" + std::string(5000, '=') + "first";
  std::string second = "x" + std::string(5000, '=') + "second";
  Environment environment({first, second}, platform::fold_case);
  for (std::size_t equals : {0u, 1u, 2500u, 4999u}) {
    std::optional<std::string_view> value =
        environment.find("x" + std::string(equals, '='));
    ASSERT_TRUE(value) << equals;
    EXPECT_EQ(*value, std::string(4999 - equals, '=') + "first") << equals;
  }
  EXPECT_FALSE(environment.find("x" + std::string(5000, '=')));
  EXPECT_FALSE(environment.find("y="));
}

TEST_F(EnvironmentTest, LongestNameEndsAtTheLastEqualsSign) {
  Environment environment({"AB=1=2", "X=y", "=HIDDEN_LONGER_NAME=z"},
                          platform::fold_case);
  EXPECT_EQ(environment.longest_name(), 4u);
}

TEST_F(EnvironmentTest, ManyEntriesEachFindTheirOwnValue) {
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i)
    texts.push_back("VAR_" + std::to_string(i) + "=value " + std::to_string(i));
  std::vector<std::string_view> entries(texts.begin(), texts.end());
  Environment environment(entries, platform::fold_case);
  for (int i = 0; i < 5000; ++i) {
    std::optional<std::string_view> value =
        environment.find("var_" + std::to_string(i));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "value " + std::to_string(i));
  }
  EXPECT_FALSE(environment.find("var_5000"));
}

} // namespace
} // namespace pctswap
