#include "expander.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace pctswap {
namespace {

using namespace std::string_literals;
using testing::StringSink;

const std::vector<std::string_view> kEntries = {
    "HOME=C:\\x", "A=1", "B=2", "EMPTY=", "PCT=%B%", "NL=x\ny", "SPACED=a b c",
};

std::string expand(const std::vector<std::string_view> &entries,
                   const std::vector<std::string> &blocks) {
  Environment environment(entries, platform::fold_case);
  StringSink out;
  Expander expander(environment, out);
  for (const std::string &block : blocks)
    expander.write(block);
  expander.finish();
  return out.text;
}

struct Case {
  std::string input;
  std::string expected;
};

const Case kCases[] = {
    {"", ""},
    {"plain text\n", "plain text\n"},
    {"%HOME%", "C:\\x"},
    {"%home%", "C:\\x"},
    {"[%HoMe%]", "[C:\\x]"},
    {"%NOT_SET%", "%NOT_SET%"},
    {"%%", "%%"},
    {"50%% off", "50%% off"},
    {"50% off", "50% off"},
    {"tail %HOME", "tail %HOME"},
    {"%", "%"},
    {"%A%%B%", "12"},
    {"%A%B%", "1B%"},
    {"%PCT%", "%B%"},
    {"%NL%", "x\ny"},
    {"%SPACED%", "a b c"},
    {"[%EMPTY%]", "[]"},
    {"%A\nB%", "%A\nB%"},
    {"a\0b"s, "a\0b"s},
    {"%HO\0ME%"s, "C:\\x"},
    {"%\0%"s, "%%"},
    {"%A\0 x"s, "%A x"},
    {"%ab cd %A%", "%ab cd 1"},
    {"% %A%", "% 1"},
    {"\x80%\x80%", "\x80%\x80%"},
    {"%A\t%", "%A\t%"},
    {"%A \n%B%", "%A \n2"},
};

TEST(ExpanderTest, ExpandsReferences) {
  for (const Case &c : kCases)
    EXPECT_EQ(expand(kEntries, {c.input}), c.expected) << "input: " << c.input;
}

TEST(ExpanderTest, OutputDoesNotDependOnBlockSplits) {
  for (const Case &c : kCases) {
    for (std::size_t split = 0; split <= c.input.size(); ++split)
      EXPECT_EQ(
          expand(kEntries, {c.input.substr(0, split), c.input.substr(split)}),
          c.expected)
          << "input: " << c.input << " split at " << split;
    std::vector<std::string> bytes;
    for (char byte : c.input)
      bytes.emplace_back(1, byte);
    EXPECT_EQ(expand(kEntries, bytes), c.expected) << "input: " << c.input;
  }
}

TEST(ExpanderTest, NamesOfAnyLengthAreLookedUp) {
  std::string name(300, 'N');
  std::string entry = name + "=long";
  std::string lower(300, 'n');
  EXPECT_EQ(expand({entry}, {"<%" + lower + "%>"}), "<long>");
  EXPECT_EQ(expand({entry}, {"<%" + lower + "X%>"}), "<%" + lower + "X%>");

  std::string name99(99, 'x');
  std::string entry99 = name99 + "=99";
  EXPECT_EQ(expand({entry99}, {"%" + name99 + "%"}), "99");
}

TEST(ExpanderTest, NameLongerThanAnyVariableIsWrittenBackAsItArrives) {
  Environment environment(kEntries, platform::fold_case);
  StringSink out;
  Expander expander(environment, out);
  std::string run(100000, 'z');
  expander.write("%");
  expander.write(run);
  // Nothing that could never be a name is held back.
  EXPECT_EQ(out.text, "%" + run);
  expander.write(run);
  expander.write("% after %A%");
  expander.finish();
  EXPECT_EQ(out.text, "%" + run + run + "% after 1");
}

TEST(ExpanderTest, OverlongNameBrokenOffBySpaceOrEnd) {
  std::string run(5000, 'q');
  EXPECT_EQ(expand(kEntries, {"%" + run + "\0"s + run + " %A%"}),
            "%" + run + run + " 1");
  EXPECT_EQ(expand(kEntries, {"%" + run}), "%" + run);
}

TEST(ExpanderTest, EmptyEnvironmentWritesEverythingBack) {
  EXPECT_EQ(expand({}, {"%A% and %% and %B"}), "%A% and %% and %B");
}

} // namespace
} // namespace pctswap
