// The output's translation of the program's own text: LF to CR LF, 16 bytes
// a step where SSE2 is at hand (every x86-64), a byte at a time elsewhere;
// and the gathering of everything into large writes.
#include "text_mode.h"

#include "vector.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace pctswap {
namespace {

const char *find_byte(const char *p, const char *end, char byte) {
  const void *found = std::memchr(p, byte, static_cast<std::size_t>(end - p));
  return found != nullptr ? static_cast<const char *>(found) : end;
}

std::string_view range(const char *begin, const char *end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// Below this much room, the output buffer is filled up exactly rather than
// through expand_lines, which needs room for twice its input.
constexpr std::size_t kShortestExpansion = 64;

#if defined(PCTSWAP_SSE2) // and so x86, whose words are little-endian

// The high bit of each byte of word that is LF. The lowest bit set is exact;
// any above it may be a false alarm.
std::uint64_t lf_bytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  std::uint64_t zeroed = word ^ (kOnes * '\n'); // LF bytes become 0
  return (zeroed - kOnes) & ~zeroed & (kOnes * 0x80);
}

// The bytes [p, end), at most 8, as the low bytes of a word, read without
// touching a byte outside [begin, end).
std::uint64_t load_word(const char *begin, const char *p, const char *end) {
  std::size_t size = static_cast<std::size_t>(end - p);
  std::uint64_t word;
  if (size == 8) {
    std::memcpy(&word, p, 8);
  } else if (end - begin >= 8) { // the last 8 bytes, shifted down
    std::memcpy(&word, end - 8, 8);
    word >>= 8 * (8 - size);
  } else if (size >= 4) { // two 4-byte halves that may overlap
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, end - 4, 4);
    word = low | std::uint64_t(high) << 8 * (size - 4);
  } else { // first, middle and last byte
    auto byte = [&](std::size_t i) {
      return std::uint64_t(static_cast<unsigned char>(p[i])) << 8 * i;
    };
    word = byte(0) | byte(size / 2) | byte(size - 1);
  }
  return word;
}

#endif

// Copies [p, end) to out with every LF written as CR LF, and returns the end
// of what it wrote. The vector and word steps store 16 or 8 bytes at a time,
// past the end of what they keep, so out needs room for twice the input and
// 16 bytes more before out_limit.
char *expand_lines(char *out, const char *out_limit, const char *p,
                   const char *end) {
  assert(out_limit - out >= 2 * (end - p) + 16);
  (void)out_limit;
#if defined(PCTSWAP_SSE2)
  while (end - p >= 16) {
    copy16(out, p);
    std::uint32_t lfs = Bytes16::load(p).equal('\n').bits();
    if (lfs == 0) {
      p += 16;
      out += 16;
      continue;
    }
    unsigned at = lowest_bit(lfs);
    out += at;
    *out++ = '\r';
    *out++ = '\n';
    p += at + 1;
  }
  // The tail, and most pieces, which are short: a word at a time, read
  // without storing it first (a word put together in memory byte by byte
  // stalls when read back whole).
  const char *begin = p;
  while (p != end) {
    std::size_t size =
        std::min<std::size_t>(8, static_cast<std::size_t>(end - p));
    std::uint64_t word = load_word(begin, p, p + size);
    std::memcpy(out, &word, 8);
    std::uint64_t lfs = lf_bytes(word);
    if (size < 8)
      lfs &= (std::uint64_t(1) << 8 * size) - 1;
    if (lfs == 0) {
      p += size;
      out += size;
      continue;
    }
    std::size_t at = lowest_bit(lfs) / 8;
    out += at;
    *out++ = '\r';
    *out++ = '\n';
    p += at + 1;
  }
#else
  for (; p != end; ++p) {
    *out = '\r';
    out += *p == '\n';
    *out++ = *p;
  }
#endif
  return out;
}

} // namespace

char *translate(std::string_view text, char *out, const char *out_end) {
  const char *p = text.data();
  const char *end = p + text.size();
  for (;;) {
    const char *lf = find_byte(p, end, '\n');
    std::size_t run = static_cast<std::size_t>(lf - p);
    if (static_cast<std::size_t>(out_end - out) < run + (lf != end ? 2 : 0))
      return nullptr;
    std::memcpy(out, p, run);
    out += run;
    if (lf == end)
      return out;
    *out++ = '\r';
    *out++ = '\n';
    p = lf + 1;
  }
}

bool input_goes_on_after(const char *ctrl_z, std::string_view block,
                         bool device) {
  return device && ctrl_z != block.data();
}

TextOutput::TextOutput(RawOutput &raw, std::size_t buffer_size)
    : raw_(raw), buffer_(new char[buffer_size + kLargestReserve]),
      capacity_(buffer_size) {}

void TextOutput::write(std::string_view text) {
  const char *p = text.data();
  const char *end = p + text.size();
  char *start = buffer_.get();
  char *limit = start + capacity_ + kLargestReserve;
  while (p != end && error_ == 0) {
    std::size_t left = static_cast<std::size_t>(end - p);
    std::size_t room = this->room();
    if (room == 0) {
      flush();
    } else if (left <= room / 2 || room / 2 >= kShortestExpansion) {
      std::size_t take = std::min(left, room / 2);
      used_ = static_cast<std::size_t>(
          expand_lines(start + used_, limit, p, p + take) - start);
      p += take;
    } else {
      const char *stop = p + std::min(left, room);
      append_lines(p, stop);
      p = stop;
    }
  }
}

// Fills the buffer up exactly, splitting a CR LF pair where it ends, so that
// every write but the last is a whole buffer.
void TextOutput::append_lines(const char *p, const char *end) {
  while (p != end) {
    const char *lf = find_byte(p, end, '\n');
    append(p, static_cast<std::size_t>(lf - p));
    if (lf == end)
      break;
    append("\r\n", 2);
    p = lf + 1;
  }
}

void TextOutput::append_unchanged(const char *p, const char *end) {
  std::size_t size = static_cast<std::size_t>(end - p);
  if (size < kDirectWrite) {
    append(p, size);
    return;
  }
  flush();
  if (error_ == 0)
    error_ = raw_.write_all(range(p, end));
}

int TextOutput::flush() {
  if (error_ == 0 && used_ != 0)
    error_ = raw_.write_all(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return error_;
}

void TextOutput::append(const char *bytes, std::size_t size) {
  while (error_ == 0 && size > room()) {
    std::size_t room = this->room();
    std::memcpy(buffer_.get() + used_, bytes, room);
    used_ += room;
    bytes += room;
    size -= room;
    flush();
  }
  if (error_ != 0)
    return;
  std::memcpy(buffer_.get() + used_, bytes, size);
  used_ += size;
}

} // namespace pctswap
