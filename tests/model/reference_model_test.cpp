// The model is the fuzzer's judge, so it is checked on its own against the
// program's documented cases before anything is checked against it.
#include "reference_model.h"

#include <gtest/gtest.h>

namespace pctswap_model {
namespace {

// Order matters here: "A=1" comes before "a=twin", so either case of A finds 1; the entry
// beginning with "=" and the one without "=" are never found; and B's value is inserted without
// being expanded again.
const std::vector<std::string> kEnvironment = {
    "HOME=C:\\x", "=C:=hidden", "A=1",     "a=twin", "B=%A%",
    "EMPTY=",     "K=B=C",      "NL=x\ny", "NOVALUE"};

using namespace std::string_literals;

struct ExpandCase {
  std::string input;
  std::string output;
};

TEST(ReferenceModelTest, ExpandsAsDocumented) {
  // A NUL outside a name is kept but inside one is dropped, so "%A\0%" looks up A; a space ends a
  // name and writes it back.
  const ExpandCase cases[] = {
      {"%HOME%|%home%", "C:\\x|C:\\x"},
      {"%NOT_SET%", "%NOT_SET%"},
      {"%%|50%% off|50% off", "%%|50%% off|50% off"},
      {"%A%%B%", "1%A%"},
      {"[%EMPTY%]", "[]"},
      {"%K=B%|%k%|%A=1%", "C|B=C|%A=1%"},
      {"%=C:%|%NOVALUE%", "%=C:%|%NOVALUE%"},
      {"%A\nB%", "%A\nB%"},
      {"a\0b%A\0%"s, "a\0b1"s},
      {"%ab cd %X%|%A", "%ab cd %X%|%A"},
      {"\x80%\x80%", "\x80%\x80%"},
  };
  for (const ExpandCase &c : cases)
    EXPECT_EQ(expand(kEnvironment, c.input), c.output) << c.input;
}

TEST(ReferenceModelTest, ReadsTextModeInput) {
  EXPECT_EQ(read_text({"a\r\nb\rc\r"}, false), "a\nb\rc\r");
  // The CR and LF meet across blocks, since blocks are joined before translation.
  EXPECT_EQ(read_text({"a\r", "\nb"}, false), "a\nb");
  EXPECT_EQ(read_text({"ab\x1a", "cd"}, false), "ab");
  // The first device block is cut at its Ctrl-Z, and the third ends the input because it begins
  // with one.
  EXPECT_EQ(read_text({"ab\x1a"
                       "x",
                       "cd",
                       "\x1a"
                       "ef"},
                      true),
            "abcd");
  // The empty block ends the input, so "c" is lost.
  EXPECT_EQ(read_text({"a\r\x1a"
                       "x",
                       "\nb", "", "c"},
                      true),
            "a\nb");
}

TEST(ReferenceModelTest, WritesEveryLineFeedAsCrLf) {
  EXPECT_EQ(write_text("a\nb\r\n"), "a\r\nb\r\r\n");
  // The value's LF and the input's CR LF, read as LF, both leave as CR LF.
  EXPECT_EQ(expected_output(kEnvironment, {"%nl%\r\n"}, false), "x\r\ny\r\n");
}

} // namespace
} // namespace pctswap_model
