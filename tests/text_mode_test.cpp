#include "test_support.h"
#include "text_mode.h"

#include <gtest/gtest.h>

#include <cerrno>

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
