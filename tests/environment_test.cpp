#include "environment.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <iconv.h>
#include <langinfo.h>
#endif

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <optional>

namespace pctswap {
namespace {

using testing::check;
using testing::Lookup;

class EnvironmentTest : public ::testing::Test {
protected:
  // Takes the locale from the system, else from those the build made.
  // Returns false, with the test skipped or failed, where there is neither.
  bool use_locale(const char *name) {
    if (!load_locale(name)) {
      missing_locale(name);
      return false;
    }
    if (!can_decode()) {
      no_converter(name);
      return false;
    }
    return true;
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

private:
#ifdef _WIN32
  static bool load_locale(const char *) { return false; }
  static bool can_decode() { return false; }
  void no_converter(const char *) {}
  void missing_locale(const char *name) {
    GTEST_SKIP() << "locale " << name
                 << ": Windows takes letter case from the ANSI code page, "
                    "not from the C library's locale";
  }
#else
  // LOCPATH is read when a locale is loaded, and only then.
  static bool load_locale(const char *name) {
    if (std::setlocale(LC_CTYPE, name) != nullptr)
      return true;
    const char *old = std::getenv("LOCPATH");
    std::string kept = old != nullptr ? old : "";
    setenv("LOCPATH", PCTSWAP_TEST_LOCALE_DIR, 1);
    bool loaded = std::setlocale(LC_CTYPE, name) != nullptr;
    if (old != nullptr)
      setenv("LOCPATH", kept.c_str(), 1);
    else
      unsetenv("LOCPATH");
    return loaded;
  }
  // Whether the C library can decode the locale's character set: the C
  // libraries of the cross builds, run under qemu, have no converters but
  // those built in, such as UTF-8's.
  static bool can_decode() {
    if (MB_CUR_MAX == 1)
      return true;
    iconv_t converter = iconv_open("WCHAR_T", nl_langinfo(CODESET));
    if (converter == reinterpret_cast<iconv_t>(-1))
      return false;
    iconv_close(converter);
    return true;
  }
  void no_converter(const char *name) {
    GTEST_SKIP() << "locale " << name << ": the C library has no converter "
                 << "for " << nl_langinfo(CODESET);
  }
  // CI sets PCTSWAP_REQUIRE_LOCALES wherever the locales can be had.
  void missing_locale(const char *name) {
    if (std::getenv("PCTSWAP_REQUIRE_LOCALES") != nullptr)
      FAIL() << "locale " << name << " is neither installed nor in "
             << PCTSWAP_TEST_LOCALE_DIR;
    GTEST_SKIP() << "locale " << name << " is not installed, nor made by "
                 << "the build";
  }
#endif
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
      {{"C:=x", "=C:=C:\\dir"}, "=C:", std::nullopt},
      {{"NOEQUALS", "N=1"}, "NOEQUALS", std::nullopt},
      {{"N A M E=spaced"}, "n a m e", "spaced"},
      {{"A\nB=x"}, "a\nb", "x"},
  };
  for (const Lookup &lookup : lookups)
    check(lookup);
}

TEST_F(EnvironmentTest, CLocaleFoldsOnlyAsciiLetters) {
  if (!use_locale("C"))
    return;
  check({{"CAF\xC9=1"}, "caf\xE9", std::nullopt});
  check({{"CAF\xC9=1"}, "caf\xC9", "1"});
  check({{"\xFF\xFE=raw"}, "\xFF\xFE", "raw"});
}

TEST_F(EnvironmentTest, Utf8LocaleFoldsEveryLetter) {
  if (!use_locale("C.UTF-8"))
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
  // Keys longer than their texts are compared whole: ÉX is not éy.
  check({{"\xC3\x89X=1"}, "\xC3\xA9y", std::nullopt});
  std::string capitals, smalls; // keys far longer than the longest name
  for (int i = 0; i < 40; ++i) {
    capitals += "\xC3\x89";
    smalls += "\xC3\xA9";
  }
  check({{capitals + "=long"}, smalls, "long"});
  // A NUL byte is a character of its own in any text.
  check(
      {{std::string("\xC3\x89\0X=1", 6)}, std::string("\xC3\xA9\0x", 4), "1"});
  check({{std::string("\xC3\x89\0X=1", 6)},
         std::string("\xC3\xA9x\0", 4),
         std::nullopt});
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

// Every ASCII byte, at every place of a word, against every other: only the
// letters A to Z and a to z pair up, in short names and long ones alike.
TEST_F(EnvironmentTest, AsciiFoldsOnlyLettersAnywhereInAName) {
  auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t at : {0u, 3u, 7u, 8u, 13u, 15u}) {
    std::vector<std::string> texts;
    for (int code = 1; code < 128; ++code)
      if (code != '=')
        texts.push_back(std::string(at, '_') + char(code) + "=" + char(code));
    Environment environment({texts.begin(), texts.end()}, platform::fold_case);
    for (int code = 1; code < 128; ++code) {
      char byte = static_cast<char>(code);
      if (byte == '=')
        continue;
      // The first entry whose byte pairs with this one: the capital letter
      // comes first.
      char first = 1;
      while (first == '=' || lower(first) != lower(byte))
        ++first;
      std::optional<std::string_view> value =
          environment.find(std::string(at, '_') + byte);
      ASSERT_TRUE(value) << "byte " << int(byte) << " at " << at;
      EXPECT_EQ(*value, std::string(1, first))
          << "byte " << int(byte) << " at " << at;
    }
  }
}

// Where the user's fold does not take every ASCII byte to its ASCII lower
// case, the index leaves ASCII text to it too: here "I" pairs with a dotless
// "ı" (0xFD), as in Turkish, and not with "i".
bool fold_dotless(std::string_view text, std::string &key) {
  for (char byte : text) {
    if (byte == 'I' || byte == '\xFD')
      key += "\x80\x31\x01";
    else
      key += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte | 0x20) : byte;
  }
  return true;
}

TEST_F(EnvironmentTest, UserFoldDecidesWhereItDiffersFromAscii) {
  for (std::string start : {"", "LONG_NAME_"}) {
    std::vector<std::string> texts = {start + "I=dotless", start + "X=x"};
    Environment environment({texts.begin(), texts.end()}, fold_dotless);
    std::string lower_start = start;
    for (char &c : lower_start)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(environment.find(lower_start + "\xFD"), "dotless") << start;
    EXPECT_EQ(environment.find(start + "I"), "dotless") << start;
    EXPECT_FALSE(environment.find(lower_start + "i")) << start;
    EXPECT_EQ(environment.find(lower_start + "x"), "x") << start;
  }
}

// A character set with a single shift: the byte after 0x0E stands for
// another character, which has no case. Each byte alone folds as ASCII
// does, but not all of them in a row.
bool fold_single_shift(std::string_view text, std::string &key) {
  bool shifted = false;
  for (char byte : text) {
    if (shifted)
      key += '\x80';
    key += !shifted && byte >= 'A' && byte <= 'Z'
               ? static_cast<char>(byte | 0x20)
               : byte;
    shifted = !shifted && byte == '\x0E';
  }
  return true;
}

TEST_F(EnvironmentTest, UserFoldDecidesWhereBytesDependOnTheirNeighbours) {
  Environment environment({"\x0E"
                           "AB=1"},
                          fold_single_shift);
  EXPECT_EQ(environment.find("\x0E"
                             "Ab"),
            "1");
  EXPECT_FALSE(environment.find("\x0E"
                                "ab"));
}

// Where it does, ASCII names never reach it once the index is built, up to
// the longest name; others do.
int fold_calls = 0;
bool counted_fold(std::string_view text, std::string &key) {
  ++fold_calls;
  return platform::fold_case(text, key);
}

// In the process's first locale (C, or the ANSI code page), then in UTF-8.
TEST_F(EnvironmentTest, AsciiNamesAreFoldedWithoutTheUserFold) {
  auto check_calls = [](const std::string &capital_e, const std::string &e) {
    std::string cafe = "CAF" + capital_e + "=3";
    Environment environment({"SHORT=1", "A_LONGER_NAME=2", cafe}, counted_fold);
    EXPECT_EQ(environment.find("short"), "1"); // builds the index
    fold_calls = 0;
    EXPECT_EQ(environment.find("a_longer_name"), "2");
    EXPECT_FALSE(environment.find("a_longer_nam_"));
    EXPECT_FALSE(environment.find("X"));
    EXPECT_EQ(fold_calls, 0);
    EXPECT_EQ(environment.find("caf" + e), "3");
    EXPECT_GT(fold_calls, 0);
  };
  check_calls("\xC9", "\xC9");
  if (use_locale("C.UTF-8"))
    check_calls("\xC3\x89", "\xC3\xA9");
}

// A text that begins in ASCII and goes on beyond it is folded whole, however
// far into it the first byte from 0x80 up comes.
TEST_F(EnvironmentTest, Utf8FoldLeavesAsciiMidway) {
  if (!use_locale("C.UTF-8"))
    return;
  const std::string kelvin = "\xE2\x84\xAA", angstrom = "\xE2\x84\xAB";
  const std::string a_ring = "\xC3\xA5"; // å, the lower case of both Å
  for (std::string start : {"", "LONG_NAME_"}) {
    std::string lower = start;
    for (char &c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Seven bytes each after start: KELVIN SIGN "åå" and "k" with two
    // ANGSTROM SIGNs.
    check({{start + kelvin + a_ring + a_ring + "=v"},
           lower + "k" + angstrom + angstrom,
           "v"});
    check({{lower + "k" + angstrom + angstrom + "=v"},
           start + kelvin + a_ring + a_ring,
           "v"});
  }
}

// A continuation byte without its lead byte is not valid text: as a name it
// matches nothing, not even an entry of the very same bytes.
TEST_F(EnvironmentTest, Utf8LoneContinuationBytesMatchNothing) {
  if (!use_locale("C.UTF-8"))
    return;
  for (std::string name : {"\x80", "\x80\x80", "A\x80", "ABCDEFGH\x80"}) {
    check({{name + "=same bytes"}, name, std::nullopt});
    check({{name + "=same bytes", "A=1"}, "a", "1"});
  }
}

// Locales whose character sets are not UTF-8, each with lookups that it
// must get right: the locale, and entries, a name, the value it finds.
struct LocaleLookups {
  const char *locale;
  std::vector<Lookup> lookups;
};

void PrintTo(const LocaleLookups &lookups, std::ostream *out) {
  *out << lookups.locale;
}

class LocaleTest : public EnvironmentTest,
                   public ::testing::WithParamInterface<LocaleLookups> {};

TEST_P(LocaleTest, FoldsByItsCharacterSet) {
  if (!use_locale(GetParam().locale))
    return;
  for (const Lookup &lookup : GetParam().lookups)
    check(lookup);
}

// Bytes in octal, as printf writes them.
const std::vector<std::string_view> kVietnamese = {"\242=A", "\242\242=AA",
                                                   "\001=U"};
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleTest,
    ::testing::Values(
        // Decoding holds a letter back to see whether a combining mark
        // follows, and 0x01 to 0x17 are capital letters.
        LocaleLookups{"vi_VN.TCVN5712-1",
                      {{kVietnamese, "\251", "A"},              // â finds Â
                       {kVietnamese, "\242\247", std::nullopt}, // ÂĐ, not ÂÂ
                       {kVietnamese, "\242\242", "AA"},
                       {kVietnamese, "\363", "U"}, // ú finds Ú
                       {kVietnamese, "\001", "U"},
                       {{"PATH=1"}, "path", "1"}}},
        // The pair 0x88 0x62 is two characters, Ê and a combining macron;
        // 0x88 0x66 is Ê alone.
        LocaleLookups{"zh_HK.BIG5-HKSCS",
                      {{{"\210\142=macron"}, "\210\243", "macron"},
                       {{"\210\142=macron"}, "\210\247", std::nullopt},
                       {{"\210\142=macron"}, "\210\146", std::nullopt},
                       {{"PATH=1"}, "path", "1"}}},
        LocaleLookups{"de_DE.ISO-8859-1",
                      {{{"\304RGER=1"}, "\344rger", "1"}}}, // ÄRGER, ärger
        LocaleLookups{"ru_RU.KOI8-R", {{{"\341=1"}, "\301", "1"}}}, // А, а
        // Fullwidth Ａ and ａ; Greek Α and α.
        LocaleLookups{"ja_JP.EUC-JP",
                      {{{"\243\301=1"}, "\243\341", "1"},
                       {{"\246\241=alpha"}, "\246\301", "alpha"}}},
        // A second byte may be below 0x80 without being an ASCII letter:
        // Α is 0xA3 "D", and 0xA3 "d" is ι, not α (0xA3 0x5C).
        LocaleLookups{"zh_TW.BIG5",
                      {{{"\243\104=alpha"}, "\243\134", "alpha"},
                       {{"\243\104=alpha"}, "\243\144", std::nullopt}}}),
    [](const ::testing::TestParamInfo<LocaleLookups> &info) {
      std::string name = info.param.locale;
      for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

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

// The index spreads names however much they resemble each other: with
// 10,000 entries of one shape it is 16,384 slots at most 61% full, where
// the longest run of occupied slots, found by a lookup that misses, stays
// near ln(16384) / ln(1 / (0.61 e^0.39)) = 93 for names spread at random;
// one past 200 would come by chance less than once in 10^4 tables. Names that
// differ only in their last characters, or share a long prefix or suffix, fall
// into runs of thousands when the slot's bits of the hash are mixed weakly.
TEST_F(EnvironmentTest, IndexSpreadsNamesOfEveryShape) {
  std::vector<std::string (*)(int)> shapes = {
      [](int i) {
        std::string number = std::to_string(i);
        return "VAR" + std::string(5 - number.size(), '0') + number;
      },
      [](int i) { return "CI_PIPELINE_VARIABLE_" + std::to_string(i); },
      [](int i) { return "SVC" + std::to_string(i) + "_SERVICE_HOST"; },
      [](int i) {
        std::uint64_t bits = (i + 1) * 0x9E3779B97F4A7C15ull;
        std::string name;
        for (int letter = 0; letter < 8; ++letter, bits >>= 5)
          name += static_cast<char>('A' + bits % 26);
        return name;
      },
  };
  // One lookup reads the slot of its name and those after it, up to an
  // empty one.
  EXPECT_EQ(Environment({}, platform::fold_case).longest_probe(), 1u);
  EXPECT_EQ(Environment({"A=1"}, platform::fold_case).longest_probe(), 2u);
  for (std::size_t shape = 0; shape < shapes.size(); ++shape) {
    std::vector<std::string> texts;
    for (int i = 0; i < 10000; ++i)
      texts.push_back(shapes[shape](i) + "=" + std::to_string(i));
    Environment environment({texts.begin(), texts.end()}, platform::fold_case);
    EXPECT_LE(environment.longest_probe(), 200u) << "shape " << shape;
  }
}

} // namespace
} // namespace pctswap
