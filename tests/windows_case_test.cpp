// Letter case on Windows follows the ANSI code page, a system setting, and
// not the C library's locale. Each test runs in the code page it names; under
// Wine, LC_ALL chooses the code page of the run (see CMakeLists.txt).
#include "environment.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <windows.h>

namespace pctswap {
namespace {

using testing::Lookup;

void check_all(UINT code_page, const std::vector<Lookup> &lookups) {
  if (GetACP() != code_page)
    GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not "
                 << code_page;
  for (const Lookup &lookup : lookups)
    testing::check(lookup);
}

TEST(WindowsCaseTest, WesternCodePageFoldsItsLetters) {
  check_all(1252, {
                      {{"CAF\xC9=1"}, "caf\xE9", "1"},           // CAFÉ, café
                      {{"\x8A=caron"}, "\x9A", "caron"},         // Š, š
                      {{"\x9F=diaeresis"}, "\xFF", "diaeresis"}, // Ÿ, ÿ
                      {{"\xD7=times"}, "\xF7", std::nullopt},    // ×, ÷
                      {{"\xDF=sharp"}, "SS", std::nullopt},      // ß
                      {{"\xDF=sharp"}, "\xDF", "sharp"},
                      {{"\xB5=micro"}, "\xB5", "micro"}, // µ, no capital here
                  });
}

TEST(WindowsCaseTest, JapaneseCodePageFoldsWideLettersAndRefusesBrokenText) {
  check_all(932, {
                     {{"\x82\x60=wide"}, "\x82\x81", "wide"}, // Ａ, ａ
                     {{"\x83\x5C=so"}, "\x83\x5C", "so"},     // trail byte 0x5C
                     {{"PATH=ascii"}, "path", "ascii"},
                     {{"\x82=1"}, "\x82", std::nullopt}, // a lead byte alone
                     {{"\x82=1", "B=2"}, "b", "2"},
                     {{"A\x82=1"}, "a\x82", std::nullopt},
                 });
}

} // namespace
} // namespace pctswap
