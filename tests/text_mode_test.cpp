#include "test_support.h"
#include "text_mode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pctswap {
namespace {

using testing::RecordingOutput;

struct Case {
  std::string input;
  std::string expected;
};

// Passes input through, leaving every percent sign to the caller.
const char *pass_through(TextOutput &out, const char *p, const char *end,
                         bool &after_cr) {
  auto leave = [](const char *, const char *) -> const char * {
    return nullptr;
  };
  return out.pass_through<'%'>(p, end, after_cr, leave);
}

// Bytes drawn from a small alphabet, so that the bytes that matter meet one
// another often.
std::string random_text(std::size_t size, const char *alphabet,
                        std::uint32_t seed) {
  auto letters =
      static_cast<std::uint32_t>(std::char_traits<char>::length(alphabet));
  testing::Random random(seed);
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += alphabet[random.below(letters)];
  return text;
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
  std::string input = random_text(20000, "ab\n\r", 12345);
  std::string expected;
  for (char byte : input)
    expected += byte == '\n' ? "\r\n" : std::string(1, byte);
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
  bool after_cr = false;
  std::string unchanged(100000, 'u');
  pass_through(out, unchanged.data(), unchanged.data() + unchanged.size(),
               after_cr);
  EXPECT_EQ(out.flush(), ENOSPC);
  EXPECT_EQ(raw.text(), "abcd");
}

// What passing through should write: input text with a CR put before each
// LF that no CR precedes, up to the first stop byte or Ctrl-Z.
std::string composed_text_mode(const std::string &input, bool after_cr) {
  std::string out;
  for (char byte : input) {
    if (byte == '%' || byte == '\x1a')
      break;
    if (byte == '\n' && !after_cr)
      out += '\r';
    out += byte;
    after_cr = byte == '\r';
  }
  return out;
}

// Runs through pieces of every size up to a few vector steps, and the CR
// state carried from piece to piece.
TEST(TextOutputTest, PassThroughPutsACrBeforeEveryBareLf) {
  // Lines of every length, short ones and runs of empty ones among them.
  for (const char *alphabet : {"ab\r\n\r\n", "a\n\n", "\n\n\n\n\n\n\r\na"}) {
    std::string input = random_text(30000, alphabet, 777);
    input += random_text(300, "xy", 1) + '%' + random_text(100, "\n\r", 2);
    std::string expected = composed_text_mode(input, false);
    for (std::size_t piece_size : {1, 2, 15, 16, 17, 63, 64, 65, 200, 70000}) {
      RecordingOutput raw;
      TextOutput out(raw, 4096);
      bool after_cr = false;
      const char *stopped = nullptr;
      for (std::size_t at = 0; at < input.size() && !stopped;
           at += piece_size) {
        const char *begin = input.data() + at;
        const char *end = begin + std::min(piece_size, input.size() - at);
        const char *stop = pass_through(out, begin, end, after_cr);
        if (stop != end)
          stopped = stop;
      }
      out.flush();
      EXPECT_EQ(raw.text(), expected)
          << "pieces of " << piece_size << ", alphabet " << alphabet;
      ASSERT_NE(stopped, nullptr);
      EXPECT_EQ(*stopped, '%');
    }
  }
}

TEST(TextOutputTest, PassThroughStopsAtCtrlZAndTheStopByte) {
  struct StopCase {
    std::string input;
    std::string expected;
    std::size_t stop; // the offset it stops at
  };
  const StopCase cases[] = {
      {"ab\x1a"
       "cd",
       "ab", 2},
      {"\x1a", "", 0},
      {"a\r\x1a\n", "a\r", 2},
      {"x%y", "x", 1},
      {"\n\n%", "\r\n\r\n", 2},
      {"\r\n\r\r\n\n\r", "\r\n\r\r\n\r\n\r", 7},
  };
  for (const StopCase &c : cases) {
    RecordingOutput raw;
    TextOutput out(raw);
    bool after_cr = false;
    const char *end = c.input.data() + c.input.size();
    const char *stop = pass_through(out, c.input.data(), end, after_cr);
    out.flush();
    EXPECT_EQ(raw.text(), c.expected) << "input: " << c.input;
    EXPECT_EQ(stop, c.input.data() + c.stop) << "input: " << c.input;
  }
}

// A CR that ended the last piece makes an LF at the start of this one the
// second half of a pair.
TEST(TextOutputTest, PassThroughCarriesTheCrAcrossPieces) {
  RecordingOutput raw;
  TextOutput out(raw);
  bool after_cr = true;
  std::string lf = "\nx\r";
  pass_through(out, lf.data(), lf.data() + lf.size(), after_cr);
  EXPECT_TRUE(after_cr);
  pass_through(out, lf.data(), lf.data() + lf.size(), after_cr);
  after_cr = false;
  pass_through(out, lf.data(), lf.data() + 1, after_cr);
  out.flush();
  EXPECT_EQ(raw.text(), "\nx\r\nx\r\r\n");
}

// A long run goes out as it lies, in one write after what was gathered.
TEST(TextOutputTest, LongUnchangedRunsAreWrittenWhole) {
  std::string input = "head\n" + std::string(200000, 'r') + "\r\n";
  RecordingOutput raw;
  TextOutput out(raw, 1000);
  bool after_cr = false;
  pass_through(out, input.data(), input.data() + input.size(), after_cr);
  out.flush();
  EXPECT_EQ(raw.text(), "head\r" + input.substr(4));
  ASSERT_EQ(raw.writes.size(), 2u);
  EXPECT_GT(raw.writes[1].size(), 190000u);
}

// put_text() against the plain rule, for every size of input and LFs
// marked at random, on both of its paths: 16 bytes a step where it may read
// past the input, a byte at a time where it may not. No store may reach past
// the limit it is given.
TEST(PutTextTest, PutsACrBeforeEveryMarkedLf) {
  std::string input = random_text(500, "ab\r\n\n\n\n%", 99);
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (std::size_t size = 0; size <= 64; ++size) {
    for (int round = 0; round < 60; ++round) {
      seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
      const char *p = input.data() + seed % 300;
      std::uint64_t lfs = 0;
      for (std::size_t i = 0; i < 64; ++i)
        lfs |= std::uint64_t{p[i] == '\n'} << i;
      // All the LFs, most, or one: lines of every length, blank ones too.
      std::uint64_t marks = round % 3 == 0   ? lfs
                            : round % 3 == 1 ? lfs & (seed >> 3 | seed >> 9)
                                             : lfs & -lfs;
      std::string expected;
      for (std::size_t i = 0; i < size; ++i) {
        if (marks >> i & 1)
          expected += '\r';
        expected += p[i];
      }
      for (const char *readable_end : {p + size, p + size + 64}) {
        const std::size_t room = 2 * size + kOverstore;
        std::string buffer(room + 16, '#');
        char *out = buffer.data();
        char *end = put_text(out, out + room, p, size, marks, readable_end);
        ASSERT_EQ(std::string(out, end), expected)
            << "size " << size << ", marks " << marks;
        EXPECT_EQ(buffer.substr(room), std::string(16, '#'))
            << "stored past its limit";
      }
    }
  }
}

// The translation of the program's own text against the plain rule, for
// every size and LFs anywhere, with room to spare, just enough and a byte
// short. translate_padded() reads 32 bytes from the text's start, and the
// bytes past its end hold LFs too.
TEST(TranslateTest, PutsEveryLfAsCrLfWhereItFits) {
  std::string input = random_text(200, "ab\n\n%", 7);
  for (std::size_t at = 0; at < 100; at += 7) {
    for (std::size_t size = 0; size <= 32; ++size) {
      std::string_view text(input.data() + at, size);
      std::string expected;
      for (char byte : text) {
        if (byte == '\n')
          expected += '\r';
        expected += byte;
      }
      auto check = [&](std::size_t room, bool padded) {
        std::string buffer(room + 16, '#');
        char *out = buffer.data();
        char *end = padded
                        ? translate_padded(text.data(), size, out, out + room)
                        : translate(text, out, out + room);
        if (expected.size() > room) {
          EXPECT_EQ(end, nullptr) << "room " << room;
        } else {
          ASSERT_NE(end, nullptr) << "room " << room;
          EXPECT_EQ(std::string(out, end), expected) << "room " << room;
        }
        EXPECT_EQ(buffer.substr(room), std::string(16, '#'))
            << "stored past its limit";
      };
      for (std::size_t room :
           {expected.size(), expected.size() + 1, std::size_t{80}}) {
        check(room, false);
        if (room >= 32)
          check(room, true);
      }
      if (!expected.empty())
        check(expected.size() - 1, false);
      check(32, true);
    }
  }
}

TEST(TextOutputTest, ReserveWritesOutWhatIsGatheredWhenRoomRunsShort) {
  RecordingOutput raw;
  TextOutput out(raw, 100);
  char *at = out.reserve(50);
  std::memset(at, 'a', 60);
  out.commit(at + 60);
  EXPECT_TRUE(raw.writes.empty());
  at = out.reserve(50);
  std::memset(at, 'b', 50);
  out.commit(at + 50);
  out.flush();
  ASSERT_EQ(raw.writes.size(), 2u);
  EXPECT_EQ(raw.writes[0], std::string(60, 'a'));
  EXPECT_EQ(raw.writes[1], std::string(50, 'b'));
}

TEST(TextModeTest, CtrlZEndsAFileAndADeviceOnlyAtABlockStart) {
  std::string_view block = "ab\x1a"
                           "cd";
  EXPECT_FALSE(input_goes_on_after(block.data() + 2, block, false));
  EXPECT_TRUE(input_goes_on_after(block.data() + 2, block, true));
  EXPECT_FALSE(input_goes_on_after(block.data(), block, true));
}

} // namespace
} // namespace pctswap
