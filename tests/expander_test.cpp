#include "expander.h"
#include "platform/platform.h"
#include "reference_model.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace pctswap {
namespace {

using namespace std::string_literals;
using testing::RecordingOutput;

const std::vector<std::string_view> kEntries = {
    "HOME=C:\\x", "A=1",          "B=2",   "EMPTY=",         "PCT=%B%",
    "NL=x\ny",    "SPACED=a b c", "CR=\r", "A\nB=lf in name"};

// The whole core as the program runs it: blocks in, bytes written to raw.
// Returns what the last flush returns.
int run_core(Environment &environment, RawOutput &raw,
             const std::vector<std::string_view> &blocks, bool device,
             std::size_t buffer_size) {
  TextOutput out(raw, buffer_size);
  Expander expander(environment, out, device);
  for (std::string_view block : blocks)
    if (!expander.feed(block))
      break;
  expander.finish();
  return out.flush();
}

std::string expand(const std::vector<std::string_view> &entries,
                   const std::vector<std::string> &blocks, bool device = false,
                   std::size_t buffer_size = 128 * 1024) {
  Environment environment(entries, platform::fold_case);
  RecordingOutput raw;
  run_core(environment, raw, {blocks.begin(), blocks.end()}, device,
           buffer_size);
  return raw.text();
}

std::string repeat(std::string_view text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i)
    all += text;
  return all;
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
    {"\n\n%", "\r\n\r\n%"},
    {"\r\n\r\r\n\n\r", "\r\n\r\r\n\r\n\r"},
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

// A CR that ends a block makes an LF at the start of the next one the
// second half of a pair.
TEST(ExpanderTest, TheCrIsCarriedAcrossBlocks) {
  EXPECT_EQ(expand(kEntries, {"\nx\r", "\nx\r", "\n"}), "\r\nx\r\nx\r\n");
  EXPECT_EQ(expand(kEntries, {"%A%\r", "\n", "%B%\r", "x\n"}), "1\r\n2\rx\r\n");
}

// Lines of every length, short ones and runs of empty ones among them, CR LF
// and LF, read in pieces of every size up to past a chunk and a long run:
// text passes through with a CR put before each LF that no CR precedes.
TEST(ExpanderTest, PassingTextPutsACrBeforeEveryBareLf) {
  const std::vector<std::string> environment = {"A=1"};
  for (const char *alphabet : {"ab\r\n\r\n", "a\n\n", "\n\n\n\n\n\n\r\na"}) {
    std::string input = testing::random_text(30000, alphabet, 777);
    input += testing::random_text(300, "xy", 1) + "%a%" +
             testing::random_text(100, "\n\r", 2);
    for (std::size_t piece_size : {1, 2, 15, 16, 17, 63, 64, 65, 200, 70000}) {
      std::vector<std::string> blocks;
      for (std::size_t at = 0; at < input.size(); at += piece_size)
        blocks.push_back(input.substr(at, piece_size));
      ASSERT_EQ(
          expand({environment.begin(), environment.end()}, blocks, false, 4096),
          pctswap_model::expected_output(environment, blocks, false))
          << "pieces of " << piece_size << ", alphabet " << alphabet;
    }
  }
}

// With nothing gathered before it, a block of CR LF lines, which leaves as
// it came, goes out in one write from where it was read; a block that
// follows gathered text is copied.
TEST(ExpanderTest, RunsWithNothingGatheredGoOutAsTheyLie) {
  Environment environment(kEntries, platform::fold_case);
  const std::string block = repeat("a line of text\r\n", 8000);
  RecordingOutput raw;
  ASSERT_EQ(run_core(environment, raw, {block, block}, false, 64 * 1024), 0);
  EXPECT_EQ(raw.text(), block + block);
  ASSERT_FALSE(raw.writes.empty());
  EXPECT_EQ(raw.writes[0].size(), block.size());

  RecordingOutput after_text;
  run_core(environment, after_text, {"%A%" + block}, false, 64 * 1024);
  for (const std::string &write : after_text.writes)
    EXPECT_LE(write.size(), 64u * 1024u);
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
  testing::Random random(2024);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t size = random.below(60); text.size() < size;)
      text += alphabet[random.below(sizeof alphabet - 1)];
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t size = 1 + random.below(20);
      blocks.push_back(text.substr(at, size));
      at += size;
    }
    bool device = round % 2 != 0;
    std::size_t buffer_size = 1 + random.below(40);
    ASSERT_EQ(expand(entries, blocks, device, buffer_size),
              pctswap_model::expected_output(environment, blocks, device))
        << "round " << round << ", input: " << text;
  }
}

// Runs of every length up to longest, of each filler cut to that length,
// after head, each ended by a bare LF, a Ctrl-Z or a percent sign and
// followed by enough text for the widest step to reach past the stop. Each
// is placed at every offset from a 64-byte boundary, so that its stop falls
// in every position of a step and of an aligned block, and read as a file
// and from a device, with a second block after it.
void check_runs_end_at_their_stop(const std::string &head,
                                  const std::vector<std::string> &fillers,
                                  std::size_t longest) {
  const std::vector<std::string> environment = {"A=1"};
  Environment index({environment.begin(), environment.end()},
                    platform::fold_case);
  // After the stop, a reference soon, or nothing for the widest step to
  // stop at but the stop itself.
  const std::string tails[] = {"A% " + std::string(100, 'b') + "\n",
                               std::string(100, 'b') + "\n"};
  const std::string next = "next %A%\n";
  for (const std::string &filler : fillers) {
    for (char stop : {'\n', kCtrlZ, '%'}) {
      for (std::size_t length = 0; length <= longest; ++length) {
        for (const std::string &tail : tails) {
          std::string text =
              head +
              repeat(filler, length / filler.size() + 1).substr(0, length);
          text += stop + tail;
          for (bool device : {false, true}) {
            std::string expected = pctswap_model::expected_output(
                environment, {text, next}, device);
            for (std::size_t offset = 0; offset < 64; ++offset) {
              testing::PlacedText placed(text, offset);
              RecordingOutput raw;
              run_core(index, raw, {placed.bytes(), next}, device, 4096);
              ASSERT_EQ(raw.text(), expected)
                  << "run of " << length << " x \"" << filler << "\", stop "
                  << int(stop) << ", offset " << offset << ", device " << device
                  << ", tail " << tail.substr(0, 3);
            }
          }
        }
      }
    }
  }
}

// With nothing gathered yet, a run is measured before anything is copied, as
// it may go out as it lies.
TEST(ExpanderTest, MeasuredRunsEndAtTheirStopWhereverItFalls) {
  check_runs_end_at_their_stop("", {"a", "a\r\n"}, 200);
}

// Once output is gathered, runs are copied with their CRs put in.
TEST(ExpanderTest, CopiedRunsEndAtTheirStopWhereverItFalls) {
  check_runs_end_at_their_stop("x\n", {"a", "ab\n"}, 130);
}

// Whichever write fails, and though every later one would succeed, nothing
// after it reaches the output and the error is kept to the end. The cases
// write in every way there is: the program's own text (a long value), input
// passed through (copied, or written as it lies), remembered answers, and
// only the last flush.
TEST(ExpanderTest, NothingIsWrittenAfterAWriteThatFailsOnce) {
  struct WriteCase {
    std::string what;
    std::vector<std::string_view> entries;
    std::string input;
  };
  const std::string long_value = "V=" + repeat("value\n", 50);
  const std::string crlf_lines = repeat("line\r\n", 6000); // over 32 KiB
  const WriteCase cases[] = {
      {"long values", {long_value}, repeat("%V%", 40)},
      {"copied lines", {}, repeat("a line\n", 2000)},
      {"lines as they lie",
       {"A=1"},
       crlf_lines + "%A%\n" + crlf_lines + "%A%" + crlf_lines},
      {"remembered answers", {"A=a\nb"}, repeat("%A%", 3000)},
      {"the last flush", {"A=1"}, "%A% and a line\n"},
  };
  constexpr std::size_t kBlock = 64 * 1024, kBuffer = 1024;
  for (const WriteCase &c : cases) {
    Environment environment(c.entries, platform::fold_case);
    std::vector<std::string_view> blocks;
    for (std::size_t at = 0; at < c.input.size(); at += kBlock)
      blocks.push_back(std::string_view(c.input).substr(at, kBlock));
    RecordingOutput good;
    ASSERT_EQ(run_core(environment, good, blocks, false, kBuffer), 0);
    ASSERT_FALSE(good.writes.empty());
    // The first write whose failure is mishandled, if any.
    for (std::size_t fail_at = 0; fail_at < good.writes.size(); ++fail_at) {
      RecordingOutput raw(EIO, fail_at, RecordingOutput::kOnce);
      int error = run_core(environment, raw, blocks, false, kBuffer);
      std::vector<std::string> before(good.writes.begin(),
                                      good.writes.begin() + fail_at);
      if (error != EIO || raw.writes != before) {
        ADD_FAILURE() << c.what << ": write " << fail_at << " of "
                      << good.writes.size() << " fails; the error found is "
                      << error << ", " << raw.writes.size()
                      << " writes were kept";
        break;
      }
    }
  }
}

// Far more names than the memory of answers holds, of every length to past
// the longest it keeps, defined with long values, short ones, empty ones or
// not at all, met in a random order: every place is taken in turn by names
// of every kind, and each answer must be its own name's.
TEST(ExpanderTest, AnswersStayTheirOwnAsNamesTakeEachOthersPlaces) {
  constexpr int kNames = 2000;
  std::vector<std::string> names, texts;
  std::map<std::string, std::string> values;
  for (int i = 0; i < kNames; ++i) {
    std::string name = "v" + std::to_string(i);
    name += std::string(std::max<int>(0, i % 40 - int(name.size())), '_');
    names.push_back(name);
    std::string value;
    switch (i % 4) {
    case 0: // too long to keep translated
      value = std::string(60 + i % 50, 'L') + "\n" + name;
      break;
    case 1:
      value = "s" + std::to_string(i);
      break;
    case 2:
      value = "";
      break;
    case 3:
      continue;
    }
    values[name] = value;
    texts.push_back("V" + name.substr(1) + "=" + value);
  }
  std::vector<std::string_view> entries(texts.begin(), texts.end());
  std::string input, expected;
  testing::Random random(14);
  for (int n = 0; n < 20000; ++n) {
    std::uint32_t bits = random.next();
    // Half of them among a few names, which stay remembered a while.
    std::uint32_t pick = (bits >> 8) % ((bits >> 30) != 0 ? kNames : 40);
    const std::string &name = names[pick];
    input += "%" + name + "%,";
    auto value = values.find(name);
    expected += value != values.end() ? value->second : "%" + name + "%";
    expected += ",";
  }
  std::vector<std::string> blocks;
  for (std::size_t at = 0; at < input.size(); at += 4093)
    blocks.push_back(input.substr(at, 4093));
  std::string output = expand(entries, blocks);
  expected = pctswap_model::write_text(expected);
  std::size_t at =
      static_cast<std::size_t>(std::mismatch(output.begin(), output.end(),
                                             expected.begin(), expected.end())
                                   .first -
                               output.begin());
  EXPECT_TRUE(output == expected)
      << "from byte " << at << ", written: " << output.substr(at, 80)
      << "\nexpected: " << expected.substr(at, 80);
}

// Pairs of names of every length to past the longest the memory keeps, equal
// but for one byte at each position, or for the last byte's absence; only the
// first is defined, and each is met twice, the first first or second: neither
// may take the other's answer.
TEST(ExpanderTest, NamesThatDifferInOneByteKeepTheirOwnAnswers) {
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string defined(length, 'n');
    std::vector<std::string> others;
    for (std::size_t at = 0; at < length; ++at) {
      others.push_back(defined);
      others.back()[at] = 'm';
    }
    if (length > 1)
      others.push_back(defined.substr(1));
    std::string entry = defined + "=" + std::to_string(length);
    for (const std::string &other : others) {
      const std::string a = "%" + defined + "%", b = "%" + other + "%";
      const std::string value = std::to_string(length);
      EXPECT_EQ(expand({entry}, {a + b + a + b}), value + b + value + b)
          << "names " << defined << " and " << other;
      EXPECT_EQ(expand({entry}, {b + a + b + a}), b + value + b + value)
          << "names " << other << " and " << defined;
    }
  }
}

// Families of names of one length that agree in every word of the memory's
// keys but one, for each word of the longest key: with far more names than
// the memory has places, names of one family meet in one place again and
// again. Every third is no variable; each must get its own answer.
TEST(ExpanderTest, NamesThatDifferInOneWordOfTheirKeyKeepTheirOwnAnswers) {
  constexpr std::size_t kWordSize = 8;
  constexpr int kNames = 300;
  for (std::size_t word = 0; word < Answers::kLongestName / kWordSize; ++word) {
    std::size_t length = word < 2 ? 16 : Answers::kLongestName;
    std::vector<std::string> names, texts;
    for (int i = 0; i < kNames; ++i) {
      std::string name(length, 'k');
      for (std::size_t at = 0, n = std::size_t(i); at < kWordSize;
           ++at, n /= 26)
        name[word * kWordSize + at] = static_cast<char>('a' + n % 26);
      names.push_back(name);
      if (i % 3 != 2)
        texts.push_back(name + "=" + std::to_string(i));
    }
    std::vector<std::string_view> entries(texts.begin(), texts.end());
    std::string input, expected;
    testing::Random random(static_cast<std::uint32_t>(word));
    for (int n = 0; n < 3 * kNames; ++n) {
      int i = n < kNames ? n : int(random.below(kNames));
      input += "%" + names[i] + "%,";
      expected += (i % 3 != 2 ? std::to_string(i) : "%" + names[i] + "%") + ",";
    }
    EXPECT_EQ(expand(entries, {input}), expected)
        << "names that differ in word " << word;
  }
}

// Long texts made of the pieces of real templates: words, line ends of
// both kinds and empty lines, references to names of every length, defined
// or not, in either case, broken off by a space or left open, and now and
// then a NUL, a tab or a Ctrl-Z. Read in blocks of any size, they reach the
// copy's steps in every position: references whose names end within the
// window of their step or run past it, several to a step, steps one after
// another.
TEST(ExpanderTest, MatchesTheModelOnLongTemplates) {
  const std::string long_value(90, 'v');
  const std::string long_name(40, 'N');
  const std::vector<std::string> environment = {
      "A=1",
      "a=twin",
      "AB=x\ny",
      "PATH=/usr/bin",
      "E=",
      "P=%A%",
      "LONG=" + long_value,
      long_name + "=long name",
      "Abcdefghijklmnopqrstuvwxyz_01234=32 bytes"};
  const std::vector<std::string_view> entries(environment.begin(),
                                              environment.end());
  const std::vector<std::string> names = {"A",
                                          "a",
                                          "ab",
                                          "path",
                                          "Path",
                                          "E",
                                          "p",
                                          "long",
                                          "",
                                          "NOT_SET",
                                          "not_a_variable_at_all",
                                          long_name,
                                          "abcdefghijklmnopqrstuvwxyz_01234",
                                          "abcdefghijklmnopqrstuvwxyz_0123X"};
  testing::Random random(7);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (std::size_t size = 100 + random.below(3000); text.size() < size;) {
      std::uint32_t kind = random.below(100);
      const std::string &name =
          names[random.below(static_cast<std::uint32_t>(names.size()))];
      if (kind < 30)
        text += std::string(1 + random.below(8),
                            static_cast<char>('a' + random.below(26)));
      else if (kind < 45)
        text += ' ';
      else if (kind < 55)
        text += random.below(2) != 0 ? "\n" : "\r\n";
      else if (kind < 58)
        text += std::string(1 + random.below(40), '\n');
      else if (kind < 85)
        text += "%" + name + "%";
      else if (kind < 92)
        text += "%" + name + " ";
      else if (kind < 96)
        text += "%" + name;
      else if (kind < 98)
        text += random.below(2) != 0 ? '\r' : '\t';
      else if (random.below(10) == 0)
        text +=
            random.below(3) != 0 ? std::string(1, '\0') : std::string("\x1a");
    }
    std::vector<std::string> blocks;
    std::size_t largest = round % 4 == 0 ? text.size() : 1 + random.below(1000);
    for (std::size_t at = 0; at < text.size();) {
      std::size_t size = 1 + random.below(static_cast<std::uint32_t>(largest));
      blocks.push_back(text.substr(at, size));
      at += size;
    }
    bool device = round % 3 == 0;
    std::size_t buffer_size =
        round % 2 == 0 ? 64 * 1024 : 1 + random.below(5000);
    ASSERT_EQ(expand(entries, blocks, device, buffer_size),
              pctswap_model::expected_output(environment, blocks, device))
        << "round " << round << ", input: " << text;
  }
}

} // namespace
} // namespace pctswap
