#include "expander.h"
#include "platform/platform.h"
#include "reference_model.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pctswap {
namespace {

using namespace std::string_literals;
using testing::RecordingOutput;

const std::vector<std::string_view> kEntries = {
    "HOME=C:\\x", "A=1",          "B=2",   "EMPTY=",         "PCT=%B%",
    "NL=x\ny",    "SPACED=a b c", "CR=\r", "A\nB=lf in name"};

// The whole core as the program runs it: blocks in, bytes written out.
std::string expand(const std::vector<std::string_view> &entries,
                   const std::vector<std::string> &blocks, bool device = false,
                   std::size_t buffer_size = 128 * 1024) {
  Environment environment(entries, platform::fold_case);
  RecordingOutput raw;
  TextOutput out(raw, buffer_size);
  Expander expander(environment, out, device);
  for (const std::string &block : blocks)
    if (!expander.feed(block))
      break;
  expander.finish();
  out.flush();
  return raw.text();
}

struct Case {
  std::string input;
  std::string expected;
};

const Case kReferences[] = {
    {"", ""},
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
    {"%NL%", "x\r\ny"},
    {"%CR%\n", "\r\r\n"},
    {"%SPACED%", "a b c"},
    {"[%EMPTY%]", "[]"},
    {"%A\nB%|%A\r\nB%", "lf in name|lf in name"},
    {"%A\n%|%A\r\n%", "%A\r\n%|%A\r\n%"},
    {"%A\r%|%A\r %A\r", "%A\r%|%A\r %A\r"},
    {"a\0b"s, "a\0b"s},
    {"%HO\0ME%"s, "C:\\x"},
    {"%\0%"s, "%%"},
    {"%A\0 x"s, "%A x"},
    {"%ab cd %A%", "%ab cd 1"},
    {"% %A%", "% 1"},
    {"\x80%\x80%", "\x80%\x80%"},
    {"%A\t%", "%A\t%"},
    {"%A \n%B%", "%A \r\n2"},
};

// Text mode: CR LF pairs, lone CRs and LFs, and the Ctrl-Z that ends a file.
const Case kTextMode[] = {
    {"plain text\n", "plain text\r\n"},
    {"a\r\nb\r\n", "a\r\nb\r\n"},
    {"a\rb", "a\rb"},
    {"a\r", "a\r"},
    {"\r\r\n", "\r\r\n"},
    {"\n\r", "\r\n\r"},
    {"a\x1a"
     "b",
     "a"},
    {"\x1a"
     "abc",
     ""},
    {"a\r\x1a\n", "a\r"},
    {"%A\x1a%", "%A"},
    {"%A\r\x1a\n%", "%A\r"},
    {"\x80\xff\x00\t"s, "\x80\xff\x00\t"s},
};

TEST(ExpanderTest, ExpandsReferences) {
  for (const Case &c : kReferences)
    EXPECT_EQ(expand(kEntries, {c.input}), c.expected) << "input: " << c.input;
}

TEST(ExpanderTest, ReadsInTextMode) {
  for (const Case &c : kTextMode)
    EXPECT_EQ(expand(kEntries, {c.input}), c.expected) << "input: " << c.input;
}

TEST(ExpanderTest, OutputDoesNotDependOnBlockSplits) {
  std::vector<Case> cases(std::begin(kReferences), std::end(kReferences));
  cases.insert(cases.end(), std::begin(kTextMode), std::end(kTextMode));
  for (const Case &c : cases) {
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

TEST(ExpanderTest, DeviceCtrlZCutsOnlyItsOwnBlock) {
  struct DeviceCase {
    std::vector<std::string> blocks;
    std::string expected;
  };
  const DeviceCase cases[] = {
      {{"one\r\n",
        "ab\x1a"
        "cd\n",
        "ef\n"},
       "one\r\nabef\r\n"},
      {{"ab\n",
        "\x1a"
        "cd\n",
        "ef\n"},
       "ab\r\n"},
      {{"a\r", "\x1a", "\n"}, "a\r"},
      {{"a\r\x1a"
        "x",
        "\nb"},
       "a\r\nb"},
      {{"%A\r\x1a"
        "x",
        "\nB%"},
       "lf in name"},
      {{"%A\x1a", "%"}, "1"},
  };
  for (const DeviceCase &c : cases)
    EXPECT_EQ(expand(kEntries, c.blocks, true), c.expected)
        << "first block: " << c.blocks[0];
  // The same blocks from a file end at the first Ctrl-Z.
  EXPECT_EQ(expand(kEntries, cases[0].blocks, false), "one\r\nab");
}

TEST(ExpanderTest, FeedSaysWhenTheInputHasEnded) {
  Environment environment(kEntries, platform::fold_case);
  RecordingOutput raw;
  TextOutput out(raw);
  Expander file(environment, out, false);
  EXPECT_TRUE(file.feed("abc"));
  EXPECT_FALSE(file.feed("d\x1a"
                         "e"));
  Expander device(environment, out, true);
  EXPECT_TRUE(device.feed("d\x1a"
                          "e"));
  EXPECT_FALSE(device.feed("\x1a"
                           "e"));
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
  RecordingOutput raw;
  TextOutput out(raw, 16);
  Expander expander(environment, out, false);
  std::string run(100000, 'z');
  expander.feed("%");
  expander.feed(run);
  // Nothing that could never be a name is held back, but for what the
  // output gathers.
  EXPECT_GE(raw.text().size(), run.size() + 1 - 16);
  expander.feed(run);
  expander.feed("% after %A%");
  expander.finish();
  out.flush();
  EXPECT_EQ(raw.text(), "%" + run + run + "% after 1");
}

TEST(ExpanderTest, OverlongNameBrokenOffBySpaceOrEnd) {
  std::string run(5000, 'q');
  EXPECT_EQ(expand(kEntries, {"%" + run + "\0"s + run + " %A%"}),
            "%" + run + run + " 1");
  EXPECT_EQ(expand(kEntries, {"%" + run}), "%" + run);
  EXPECT_EQ(expand(kEntries, {"%" + run + "\r", "\n" + run + "%"}),
            "%" + run + "\r\n" + run + "%");
}

// The scanner keeps what short names wrote, translated, up to a size: a
// longer value, or a longer name, is written anew each time.
TEST(ExpanderTest, RepeatedReferencesOfEverySize) {
  std::string long_value(100, 'v');
  long_value[50] = '\n';
  std::string name32(32, 'n'), name33(33, 'm');
  std::vector<std::string> texts = {"LONG=" + long_value, name32 + "=32",
                                    name33 + "=33"};
  std::vector<std::string_view> entries(texts.begin(), texts.end());
  std::string translated =
      long_value.substr(0, 50) + "\r" + long_value.substr(50);
  std::string input, expected;
  for (int i = 0; i < 3; ++i) {
    input += "%long% %" + name32 + "% %" + name33 + "% %" + name32 + "x% %" +
             name33 + "x%\n";
    expected += translated + " 32 33 %" + name32 + "x% %" + name33 + "x%\r\n";
  }
  EXPECT_EQ(expand(entries, {input}), expected);
  std::vector<std::string> bytes;
  for (char byte : input)
    bytes.emplace_back(1, byte);
  EXPECT_EQ(expand(entries, bytes), expected);
}

// More names than the scanner keeps answers for, met again and again, so
// that answers are pushed out and found anew.
TEST(ExpanderTest, ManyNamesTakeTurnsInTheMemoryOfAnswers) {
  std::vector<std::string> texts;
  for (int i = 0; i < 400; i += 2)
    texts.push_back("V" + std::to_string(i) + "=" + std::to_string(i * 7));
  std::vector<std::string_view> entries(texts.begin(), texts.end());
  std::string input, expected;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 400; i += 1 + round) {
      std::string name = "v" + std::to_string(i);
      input += "%" + name + "%,";
      expected += i % 2 == 0 ? std::to_string(i * 7) + "," : "%" + name + "%,";
    }
  }
  EXPECT_EQ(expand(entries, {input}), expected);
}

TEST(ExpanderTest, EmptyEnvironmentWritesEverythingBack) {
  EXPECT_EQ(expand({}, {"%A% and %% and %B"}), "%A% and %% and %B");
}

// Random texts over the bytes that matter, cut into random blocks, read as a
// file and as a device, with output buffers of every size: the core must
// write exactly what the plain model does.
TEST(ExpanderTest, MatchesTheModelOnRandomInput) {
  const std::vector<std::string> environment = {
      "A=1", "a=twin", "AB=x\ny", "A=B=C", "=A=hidden", "E=", "P=%A%"};
  const std::vector<std::string_view> entries(environment.begin(),
                                              environment.end());
  const char alphabet[] = "aAbB%% =\r\n\r\n\x1a\0";
  std::uint32_t state = 2024;
  auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t size = next(60); text.size() < size;)
      text += alphabet[next(sizeof alphabet - 1)];
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t size = 1 + next(20);
      blocks.push_back(text.substr(at, size));
      at += size;
    }
    bool device = round % 2 != 0;
    std::size_t buffer_size = 1 + next(40);
    ASSERT_EQ(expand(entries, blocks, device, buffer_size),
              pctswap_model::expected_output(environment, blocks, device))
        << "round " << round << ", input: " << text;
  }
}

} // namespace
} // namespace pctswap
