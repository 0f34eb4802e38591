#include "test_support.h"
#include "text_mode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace pctswap {
namespace {

using testing::RecordingOutput;
using testing::StringSink;

// Feeds blocks as a device or a file delivers them, until the input ends.
std::string translate_input(const std::vector<std::string> &blocks,
                            bool device) {
  StringSink out;
  TextInput input(out, device);
  for (const std::string &block : blocks)
    if (!input.feed(block))
      break;
  input.finish();
  return out.text;
}

struct Case {
  std::string input;
  std::string expected;
};

TEST(TextInputTest, CrLfBecomesLfAndCtrlZEndsAFile) {
  const Case cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb"},
      {"a\rb", "a\rb"},
      {"a\r", "a\r"},
      {"\r\r\n", "\r\n"},
      {"\r\n\r\n", "\n\n"},
      {"\n\r", "\n\r"},
      {"a\x1a"
       "b",
       "a"},
      {"\x1a"
       "abc",
       ""},
      {"a\r\x1a\n", "a\r"},
      {"a\x1a\x1a"
       "b\r\n",
       "a"},
      {"\x80\xff\x00\t", "\x80\xff\x00\t"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(translate_input({c.input}, false), c.expected)
        << "input: " << c.input;
    for (std::size_t split = 0; split <= c.input.size(); ++split)
      EXPECT_EQ(translate_input(
                    {c.input.substr(0, split), c.input.substr(split)}, false),
                c.expected)
          << "input: " << c.input << " split at " << split;
  }
}

TEST(TextInputTest, DeviceCtrlZCutsOnlyItsOwnBlock) {
  EXPECT_EQ(translate_input({"one\r\n",
                             "ab\x1a"
                             "cd\n",
                             "ef\n"},
                            true),
            "one\nabef\n");
  EXPECT_EQ(translate_input({"ab\n",
                             "\x1a"
                             "cd\n",
                             "ef\n"},
                            true),
            "ab\n");
  EXPECT_EQ(translate_input({"a\r", "\x1a", "\n"}, true), "a\r");
  EXPECT_EQ(translate_input({"a\r", "\nb"}, true), "a\nb");
  // The same blocks from a file end at the first Ctrl-Z.
  EXPECT_EQ(translate_input({"one\r\n",
                             "ab\x1a"
                             "cd\n",
                             "ef\n"},
                            false),
            "one\nab");
}

TEST(TextInputTest, FeedSaysWhenTheInputHasEnded) {
  StringSink out;
  TextInput file(out, false);
  EXPECT_TRUE(file.feed("abc"));
  EXPECT_FALSE(file.feed("d\x1a"
                         "e"));
  TextInput device(out, true);
  EXPECT_TRUE(device.feed("d\x1a"
                          "e"));
  EXPECT_FALSE(device.feed("\x1a"
                           "e"));
}

// Long blocks take the 16-byte steps: CR and LF at every offset within a
// step, blocks cut at every place, and a Ctrl-Z far into a block.
TEST(TextInputTest, LongBlocksMatchAByteByByteTranslation) {
  std::string input;
  std::uint32_t state = 54321;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    input += "ab\r\n"[(state >> 16) % 4];
  }
  std::string expected;
  for (std::size_t i = 0; i < input.size(); ++i)
    if (!(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n'))
      expected += input[i];

  for (std::size_t block_size : {1, 15, 16, 17, 100, 4096}) {
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < input.size(); at += block_size)
      blocks.push_back(input.substr(at, block_size));
    EXPECT_EQ(translate_input(blocks, false), expected)
        << "block size " << block_size;
  }
  std::string ended = input.substr(0, 1000) + "\x1a" + input.substr(1000);
  EXPECT_EQ(translate_input({ended}, false),
            translate_input({input.substr(0, 1000)}, false));
}

TEST(TextOutputTest, EveryLfLeavesAsCrLf) {
  const Case cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb"},
      {"\n\n", "\r\n\r\n"},
      {"a\r\n", "a\r\r\n"},
      {"\r", "\r"},
      {std::string("\0\x1a\x80", 3), std::string("\0\x1a\x80", 3)},
  };
  for (const Case &c : cases) {
    for (std::size_t buffer_size : {1, 2, 3, 64}) {
      RecordingOutput raw;
      TextOutput out(raw, buffer_size);
      out.write(c.input);
      EXPECT_EQ(out.flush(), 0);
      EXPECT_EQ(raw.text(), c.expected) << "buffer size " << buffer_size;
      for (const std::string &write : raw.writes)
        EXPECT_LE(write.size(), buffer_size);
    }
  }
}

// Long runs take the 16-byte steps: LF at every offset within a step, runs
// split at every place, and buffers both smaller and larger than a piece.
TEST(TextOutputTest, LongRunsMatchAByteByByteTranslation) {
  std::string input;
  std::string expected;
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    char byte = "ab\n\r"[(state >> 16) % 4];
    input += byte;
    expected += byte == '\n' ? "\r\n" : std::string(1, byte);
  }
  for (std::size_t buffer_size : {1, 5, 130, 1000, 65536}) {
    RecordingOutput raw;
    TextOutput out(raw, buffer_size);
    std::size_t piece = 1;
    for (std::size_t at = 0; at < input.size();
         at += piece, piece = piece % 301 + 7)
      out.write(std::string_view(input).substr(at, piece));
    EXPECT_EQ(out.flush(), 0);
    EXPECT_EQ(raw.text(), expected) << "buffer size " << buffer_size;
    for (std::size_t w = 0; w + 1 < raw.writes.size(); ++w)
      ASSERT_EQ(raw.writes[w].size(), buffer_size) << "write " << w;
  }
}

TEST(TextOutputTest, GathersSmallPiecesIntoLargeWrites) {
  RecordingOutput raw;
  TextOutput out(raw, 100);
  for (int i = 0; i < 250; ++i)
    out.write("x");
  out.flush();
  ASSERT_EQ(raw.writes.size(), 3u);
  EXPECT_EQ(raw.writes[0].size(), 100u);
  EXPECT_EQ(raw.text(), std::string(250, 'x'));
}

TEST(TextOutputTest, FirstFailureIsKeptAndLaterOutputDropped) {
  RecordingOutput raw(ENOSPC, 1);
  TextOutput out(raw, 4);
  out.write("abcd");
  out.write("efgh");
  out.write("ijkl");
  EXPECT_EQ(out.error(), ENOSPC);
  out.write("mnop");
  EXPECT_EQ(out.flush(), ENOSPC);
  EXPECT_EQ(raw.text(), "abcd");
}

} // namespace
} // namespace pctswap
