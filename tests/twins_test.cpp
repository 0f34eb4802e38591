// Each scan and step that has a vector form against its scalar twin, or
// against the plain rule where the twin is the form's own tail: on texts over
// the bytes that matter and their neighbours, at every offset and for every
// size up to past a chunk of 64 bytes, so that a match falls in every lane of
// a step.
#include "scan/copy.h"
#include "scan/find.h"
#include "test_support.h"
#include "text_mode/line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace pctswap {
namespace {

// What a kernel gives for the size bytes at p, where 64 bytes past them may
// be read, written out so that two results compare as text.
using Result = std::function<std::string(const char *p, std::size_t size)>;

struct Twin {
  const char *name;
  Result kernel;
  Result twin;
};

std::string offset_of(const char *found, const char *p) {
  return std::to_string(found - p);
}

// The first kept bytes at p, at most size, with a CR before each LF, put a
// byte at a time: the twin of the steps that put them.
std::string with_crs_by_bytes(const char *p, std::size_t size,
                              std::size_t kept) {
  kept = std::min(size, kept);
  std::string out(2 * kept, '\0');
  char *end = put_bytes(out.data(), p, kept, lfs_among(p, kept, p + kept));
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

std::string with_crs(const char *p, std::size_t size, std::uint64_t lfs) {
  std::string out(2 * size + kOverstore, '\0');
  char *end = put_text(out.data(), out.data() + out.size(), p, size, lfs,
                       p + size + 64);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

const Twin kTwins[] = {
    {"where a name may end",
     [](const char *p, std::size_t) { return std::to_string(name_ends_in(p)); },
     [](const char *p, std::size_t) {
       std::uint64_t ends = 0;
       for (std::size_t at = 0; at < kNameWindow; ++at)
         if (p[at] == '%' || static_cast<unsigned char>(p[at]) <= ' ')
           ends |= std::uint64_t{1} << at;
       return std::to_string(ends);
     }},
    {"first of the bytes that stop a name",
     [](const char *p, std::size_t size) {
       return offset_of(
           find_first_of<'%', ' ', '\0', '\r', kCtrlZ>(p, p + size), p);
     },
     [](const char *p, std::size_t size) {
       return offset_of(std::find_if(p, p + size,
                                     [](char byte) {
                                       return byte == '%' || byte == ' ' ||
                                              byte == '\0' || byte == '\r' ||
                                              byte == kCtrlZ;
                                     }),
                        p);
     }},
    {"end of a run that leaves unchanged",
     [](const char *p, std::size_t size) {
       return offset_of(find_run_end(p, p + size, p[-1] == '\r'), p);
     },
     [](const char *p, std::size_t size) {
       std::size_t at = 0;
       for (; at < size; ++at) {
         char byte = p[at];
         if (byte == '%' || byte == kCtrlZ ||
             (byte == '\n' && p[at - 1] != '\r'))
           break;
       }
       return std::to_string(at);
     }},
    {"LFs among bytes",
     [](const char *p, std::size_t size) {
       return std::to_string(
           lfs_among(p, std::min<std::size_t>(size, 64), p + size + 64));
     },
     [](const char *p, std::size_t size) {
       std::size_t kept = std::min<std::size_t>(size, 64);
       return std::to_string(lfs_among(p, kept, p + kept));
     }},
    {"plain text up to a stop",
     [](const char *p, std::size_t size) {
       std::string out(2 * size + kCopyRoom, '\0');
       bool after_cr = p[-1] == '\r';
       Copied copied =
           copy_text(p, p + size, out.data(), out.data() + out.size(), after_cr,
                     testing::SettleNone{});
       out.resize(static_cast<std::size_t>(copied.out - out.data()));
       return offset_of(copied.in, p) + " " + std::to_string(after_cr) + " " +
              out;
     },
     [](const char *p, std::size_t size) {
       std::string out;
       std::size_t at = 0;
       for (; at < size && p[at] != '%' && p[at] != kCtrlZ; ++at) {
         if (p[at] == '\n' && p[at - 1] != '\r')
           out += '\r';
         out += p[at];
       }
       return std::to_string(at) + " " + std::to_string(p[at - 1] == '\r') +
              " " + out;
     }},
    // A step over a mask of four places a byte, as NEON's compares give
    // them, tried on every build.
    {"a step whose mask has four places a byte",
     [](const char *p, std::size_t size) {
       std::size_t kept = std::min<std::size_t>(size, 16);
       std::uint64_t lfs = lfs_among(p, kept, p + kept);
       std::uint64_t places = 0;
       for (std::size_t i = 0; i < 16; ++i)
         places |= (lfs >> i & 1) << 4 * i;
       std::string out(48, '\0');
       char *end = put_step<4>(out.data(), out.data() + out.size(), p, places,
                               p + size + 64);
       out.resize(static_cast<std::size_t>(end - out.data()) - (16 - kept));
       return out;
     },
     [](const char *p, std::size_t size) {
       return with_crs_by_bytes(p, size, 16);
     }},
    {"text with a CR before each marked LF",
     [](const char *p, std::size_t size) {
       std::size_t kept = std::min<std::size_t>(size, 64);
       return with_crs(p, kept, lfs_among(p, kept, p + kept));
     },
     [](const char *p, std::size_t size) {
       return with_crs_by_bytes(p, size, 64);
     }},
};

TEST(TwinsTest, EachKernelMatchesItsTwin) {
  const char alphabet[] = "%\n\r\x1a \t\0\x1f!$&aZ\x80\xff";
  std::string text(1, '\r'); // a byte before the first offset
  testing::Random random(99);
  for (int i = 0; i < 3000; ++i)
    text += alphabet[random.below(sizeof alphabet - 1)];
  const std::string padding(64, 'p');
  for (const Twin &twin : kTwins) {
    for (std::size_t at = 1; at + 200 <= text.size(); at += 3) {
      for (std::size_t size = 0; size <= 130; ++size) {
        const std::string bytes = text.substr(at - 1, size + 1) + padding;
        const char *p = bytes.data() + 1;
        ASSERT_EQ(twin.kernel(p, size), twin.twin(p, size))
            << twin.name << ", at " << at << ", size " << size;
      }
    }
  }
}

// Copies text from its second byte to its last one, whose byte before is
// its first, into rooms of every size from the least one, each copy into the
// room that the copy before left.
void check_copies_into_every_room(const std::string &text) {
  const char *p = text.data() + 1;
  const char *end = text.data() + text.size() - 1;
  std::string expected;
  for (const char *at = p; at != end; ++at) {
    if (*at == '\n' && at[-1] != '\r')
      expected += '\r';
    expected += *at;
  }
  for (std::size_t room = kCopyRoom; room <= 200; ++room) {
    std::string out;
    const char *at = p;
    bool after_cr = p[-1] == '\r';
    while (at != end) {
      std::string buffer(room + 64, '#');
      Copied copied = copy_text(at, end, buffer.data(), buffer.data() + room,
                                after_cr, testing::SettleNone{});
      ASSERT_GT(copied.in, at) << "room " << room;
      ASSERT_EQ(buffer.find_first_not_of('#', room), std::string::npos)
          << "stored past a room of " << room;
      out.append(buffer.data(), copied.out);
      at = copied.in;
    }
    ASSERT_EQ(out, expected) << "room " << room;
  }
}

// Given a room of any size from the least it is given, copy_text() stores
// nothing past it, copies at least a byte, and what it copies is what the
// plain rule puts for the input it went through; so that copies one after
// another, each into the room left, put the whole text. Text of nothing but
// LFs leaves twice its size, the most that any text does.
TEST(TwinsTest, PlainTextIsCopiedAsFarAsTheRoomGoes) {
  for (const std::string &text :
       {"\r" + testing::random_text(400, "ab\n\n\r\n\ncd", 5) + "%",
        "\r" + std::string(400, '\n') + "%"})
    check_copies_into_every_room(text);
}
} // namespace
} // namespace pctswap
