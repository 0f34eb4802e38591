#include "test_support.h"
#include "text_mode/input.h"
#include "text_mode/line_ends.h"
#include "text_mode/output.h"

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
  std::string input = testing::random_text(20000, "ab\n\r", 12345);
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
  out.write_unchanged("qrst");
  out.write_unchanged(std::string(100000, 'u'));
  EXPECT_EQ(out.flush(), ENOSPC);
  EXPECT_EQ(raw.text(), "abcd");
}

// Unchanged text too short to go out as it lies, but longer than the
// buffer, is gathered into whole buffers.
TEST(TextOutputTest, ShortUnchangedRunsFillWholeBuffers) {
  RecordingOutput raw;
  TextOutput out(raw, 100);
  out.write("ab");
  out.write_unchanged(std::string(5000, 'u'));
  out.flush();
  EXPECT_EQ(raw.text(), "ab" + std::string(5000, 'u'));
  ASSERT_EQ(raw.writes.size(), 51u);
  for (std::size_t w = 0; w + 1 < raw.writes.size(); ++w)
    ASSERT_EQ(raw.writes[w].size(), 100u) << "write " << w;
}

// With nothing gathered, a long run of unchanged text goes out as it lies,
// in one write; after gathered text, or short, it is gathered.
TEST(TextOutputTest, LongUnchangedRunsAreWrittenWhole) {
  RecordingOutput raw;
  TextOutput out(raw, 1000);
  out.write_unchanged(std::string(200000, 'r'));
  out.write("head\n");
  out.write_unchanged(std::string(100, 's'));
  out.write_unchanged(std::string(200000, 'q'));
  out.flush();
  EXPECT_EQ(raw.text(), std::string(200000, 'r') + "head\r\n" +
                            std::string(100, 's') + std::string(200000, 'q'));
  ASSERT_EQ(raw.writes.size(), 202u);
  EXPECT_EQ(raw.writes[0].size(), 200000u);
  for (std::size_t w = 1; w < raw.writes.size(); ++w)
    EXPECT_LE(raw.writes[w].size(), 1000u) << "write " << w;
}

// The plain rule: a CR before each byte that marks flags.
std::string with_crs(std::string_view text, std::uint64_t marks) {
  std::string expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (marks >> i & 1)
      expected += '\r';
    expected += text[i];
  }
  return expected;
}

// put_text() against the plain rule, for every size of input and LFs
// marked at random, where it may read only the text (a byte at a time),
// just as much past it as its steps read, or more. The text lies at the end
// of its memory, so that a read past what may be read shows under the
// sanitizers, and no store may reach past the limit it is given.
TEST(PutTextTest, PutsACrBeforeEveryMarkedLf) {
  std::string input = testing::random_text(500, "ab\r\n\n\n\n%", 99);
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (std::size_t size = 0; size <= 64; ++size) {
    for (int round = 0; round < 60; ++round) {
      seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
      std::size_t start = seed % 300;
      std::uint64_t lfs = 0;
      for (std::size_t i = 0; i < 64; ++i)
        lfs |= std::uint64_t{input[start + i] == '\n'} << i;
      // All the LFs, most, or one: lines of every length, blank ones too.
      std::uint64_t marks = round % 3 == 0   ? lfs
                            : round % 3 == 1 ? lfs & (seed >> 3 | seed >> 9)
                                             : lfs & -lfs;
      std::string expected =
          with_crs(std::string_view(input).substr(start, size),
                   marks & bits_below(size));
      std::size_t steps_end = (size + 15) / 16 * 16;
      for (std::size_t readable : {size, steps_end + 16, size + 64}) {
        testing::PlacedText text(input.substr(start, readable), 0);
        const char *p = text.bytes().data();
        const std::size_t room = 2 * size + kOverstore;
        std::string buffer(room + 16, '#');
        char *out = buffer.data();
        char *end = put_text(out, out + room, p, size, marks, p + readable);
        ASSERT_EQ(std::string(out, end), expected)
            << "size " << size << ", marks " << marks << ", readable "
            << readable;
        EXPECT_EQ(buffer.find_first_not_of('#', expected.size() + kOverstore),
                  std::string::npos)
            << "stored more than kOverstore past its end";
      }
    }
  }
}

// The translation of the program's own text against the plain rule, for
// every size to past a few chunks and LFs anywhere, CR LF pairs among them,
// where only the text may be read and where more may. It may store up to
// kOverstore bytes past what it puts, and no further.
TEST(TranslateTest, PutsEveryLfAsCrLf) {
  std::string input = testing::random_text(500, "ab\n\n\r%", 7);
  for (std::size_t at = 0; at < 100; at += 7) {
    for (std::size_t size = 0; size <= 200; ++size) {
      std::string_view text = std::string_view(input).substr(at, size);
      std::string expected;
      for (char byte : text) {
        if (byte == '\n')
          expected += '\r';
        expected += byte;
      }
      for (std::size_t past : {0, 64}) {
        testing::PlacedText placed(input.substr(at, size + past), 0);
        const char *p = placed.bytes().data();
        const std::size_t room = 2 * size + kOverstore;
        std::string buffer(room + 16, '#');
        char *out = buffer.data();
        char *end = translate(std::string_view(p, size), p + size + past, out,
                              out + room);
        ASSERT_EQ(std::string(out, end), expected)
            << "size " << size << ", readable past it " << past;
        EXPECT_EQ(buffer.find_first_not_of('#', expected.size() + kOverstore),
                  std::string::npos)
            << "stored more than kOverstore past its end";
      }
    }
  }
}

// What is stored at reservations goes out a whole buffer at a time, though
// a reservation runs past the buffer's size, and the rest at the end.
TEST(TextOutputTest, ReservedOutputGoesOutInWholeBuffers) {
  RecordingOutput raw;
  TextOutput out(raw, 100);
  char *at = out.reserve(60).begin;
  std::memset(at, 'a', 60);
  out.commit(at + 60);
  EXPECT_TRUE(raw.writes.empty());
  at = out.reserve(50).begin;
  std::memset(at, 'b', 50);
  out.commit(at + 50);
  ASSERT_EQ(raw.writes.size(), 1u);
  EXPECT_EQ(raw.writes[0], std::string(60, 'a') + std::string(40, 'b'));
  at = out.reserve(300).begin;
  std::memset(at, 'c', 300);
  out.commit(at + 300);
  out.flush();
  ASSERT_EQ(raw.writes.size(), 5u);
  EXPECT_EQ(raw.writes[1], std::string(10, 'b') + std::string(90, 'c'));
  EXPECT_EQ(raw.writes[3], std::string(100, 'c'));
  EXPECT_EQ(raw.writes[4], std::string(10, 'c'));
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST
// Where assertions are checked, as the builds that look for faults check
// them: a commit past what the reservation granted stops the run, though the
// buffer has room past it and no sanitizer would see the store; and so does
// a write while a reservation is open, which the core's own compiled code
// checks.
TEST(TextOutputDeathTest, WhatAReservationGrantsIsChecked) {
  RecordingOutput raw;
  TextOutput out(raw, 1024);
  TextOutput::Reservation room = out.reserve(64);
  std::memset(room.begin, 'a', 65);
  EXPECT_DEATH(out.commit(room.limit + 1), "");
  EXPECT_DEATH(out.write("x"), "");
  out.commit(room.limit);
  EXPECT_EQ(out.flush(), 0);
  EXPECT_EQ(raw.text(), std::string(64, 'a'));
}
#endif

TEST(TextModeTest, CtrlZEndsAFileAndADeviceOnlyAtABlockStart) {
  std::string_view block = "ab\x1a"
                           "cd";
  EXPECT_FALSE(input_goes_on_after(block.data() + 2, block, false));
  EXPECT_TRUE(input_goes_on_after(block.data() + 2, block, true));
  EXPECT_FALSE(input_goes_on_after(block.data(), block, true));
}

} // namespace
} // namespace pctswap
