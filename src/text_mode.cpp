// Both directions scan for the few bytes that matter and move whole runs of
// ordinary bytes at once. Where SSE2 is at hand (every x86-64), the scans
// look at 16 bytes a step; elsewhere memchr and plain loops do the same work.
#include "text_mode.h"

#include "byte_scan.h"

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

// Bytes past the output buffer's capacity that expand_lines may store into
// and that are never written out.
constexpr std::size_t kStoreSlack = 16;

// Unchanged input at least this long is written from where it lies rather
// than copied: one more write costs less than the copy.
constexpr std::size_t kDirectWrite = 32 * 1024;

// Whether byte, the one after previous, stops a run that passes through:
// the Stop byte, Ctrl-Z, or an LF that no CR precedes.
template <char Stop> bool stops_run(char previous, char byte) {
  return byte == Stop || byte == kCtrlZ || (byte == '\n' && previous != '\r');
}

// The first byte in [p, end) that stops a run that passes through, or end.
// after_cr tells whether the byte before p is a CR.
template <char Stop>
const char *find_run_end(const char *p, const char *end, bool after_cr) {
  if (p == end || stops_run<Stop>(after_cr ? '\r' : '\0', *p))
    return p;
  ++p; // from here on, the byte before p lies in the range too
#if defined(PCTSWAP_SSE2)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i stop_byte = _mm_set1_epi8(Stop);
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  // The stops among the 16 bytes at p, as a vector of flags.
  auto stops = [&](const char *at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at - 1));
    __m128i bare_lf =
        _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf));
    return _mm_or_si128(bare_lf, _mm_or_si128(_mm_cmpeq_epi8(bytes, stop_byte),
                                              _mm_cmpeq_epi8(bytes, ctrl_z)));
  };
  // Most runs are short; long ones, as whole files of CR LF lines are, go
  // 64 bytes a step.
  if (end - p >= 16) {
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops(p)));
    if (mask != 0)
      return p + __builtin_ctz(mask);
    p += 16;
  }
  for (; end - p >= 64; p += 64) {
    __m128i any = _mm_or_si128(_mm_or_si128(stops(p), stops(p + 16)),
                               _mm_or_si128(stops(p + 32), stops(p + 48)));
    if (_mm_movemask_epi8(any) != 0)
      break;
  }
  for (; end - p >= 16; p += 16) {
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops(p)));
    if (mask != 0)
      return p + __builtin_ctz(mask);
  }
#endif
  for (; p != end; ++p)
    if (stops_run<Stop>(p[-1], *p))
      return p;
  return end;
}

// Where copy_lines got to in the input and in its output.
struct Copied {
  const char *in;
  char *out;
};

// A stretch this long without a stop may go out as it lies: copy_lines
// leaves it to the caller.
constexpr std::size_t kLongestCopy = 1024;

// Copies input from p to out, 16 bytes a step, with a CR put before each LF
// that no CR precedes, up to the first Stop byte or Ctrl-Z. It returns at
// that byte, or earlier where the rest is left to the caller: a stretch of
// kLongestCopy bytes without a stop, fewer than 32 bytes of input left, or
// too little room in out. after_cr tells whether the byte before p is a CR,
// and is kept up to date.
template <char Stop>
Copied copy_lines(const char *p, const char *end, char *out,
                  const char *out_limit, bool &after_cr) {
#if defined(PCTSWAP_SSE2)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i stop_byte = _mm_set1_epi8(Stop);
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  auto mask = [](__m128i flags) {
    return static_cast<unsigned>(_mm_movemask_epi8(flags));
  };
  // A step keeps at most 17 bytes, and stores up to 16 bytes past them.
  const std::ptrdiff_t room_for_a_step = 17 + std::ptrdiff_t(kStoreSlack);
  const char *start = p;
  std::size_t quiet_steps = 0; // since the last stop
  while (end - p >= 32 && out_limit - out >= room_for_a_step &&
         quiet_steps < kLongestCopy / 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // The byte before each of them, read one byte back but in the first
    // step, where that byte may lie outside the input.
    __m128i before =
        p != start ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 1))
                   : _mm_or_si128(_mm_slli_si128(bytes, 1),
                                  _mm_cvtsi32_si128(after_cr ? '\r' : 0));
    unsigned bare_lfs = mask(_mm_andnot_si128(_mm_cmpeq_epi8(before, cr),
                                              _mm_cmpeq_epi8(bytes, lf)));
    unsigned others = mask(_mm_or_si128(_mm_cmpeq_epi8(bytes, stop_byte),
                                        _mm_cmpeq_epi8(bytes, ctrl_z)));
    // The step is copied whole; a CR goes in at the first LF, and the rest
    // of the step is stored again one byte further on. Without an LF, at is
    // 16: the CR and the second store land where the next step stores
    // anyway.
    unsigned at =
        static_cast<unsigned>(__builtin_ctz(bare_lfs | others | 0x10000));
    assert(out + at + 1 + 16 <= out_limit);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
    _mm_storeu_si128(
        reinterpret_cast<__m128i *>(out + at + 1),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at)));
    out[at] = '\r';
    if ((others | (bare_lfs & (bare_lfs - 1))) == 0) {
      // At most one LF, the common case, taken without a branch.
      unsigned has_lf = bare_lfs != 0;
      out += 16 + has_lf;
      p += 16;
      quiet_steps = (quiet_steps + 1) * (1 - has_lf);
      continue;
    }
    if (others & (1u << at)) { // the Stop byte or Ctrl-Z
      out += at;
      p += at;
      break;
    }
    // One LF of several: the next step begins after it.
    out += at + 2;
    p += at + 1;
    quiet_steps = 0;
  }
  if (p != start)
    after_cr = p[-1] == '\r';
#else
  (void)end, (void)out_limit, (void)after_cr;
#endif
  return {p, out};
}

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
// kStoreSlack more before out_limit.
char *expand_lines(char *out, const char *out_limit, const char *p,
                   const char *end) {
  assert(out_limit - out >= 2 * (end - p) + std::ptrdiff_t(kStoreSlack));
  (void)out_limit;
#if defined(PCTSWAP_SSE2)
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), chunk);
    unsigned lfs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
    if (lfs == 0) {
      p += 16;
      out += 16;
      continue;
    }
    unsigned at = static_cast<unsigned>(__builtin_ctz(lfs));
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
    std::size_t at = static_cast<std::size_t>(__builtin_ctzll(lfs)) / 8;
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

bool input_goes_on_after(const char *ctrl_z, std::string_view block,
                         bool device) {
  return device && ctrl_z != block.data();
}

TextOutput::TextOutput(RawOutput &raw, std::size_t buffer_size)
    : raw_(raw), buffer_(new char[buffer_size + kStoreSlack]),
      capacity_(buffer_size) {}

void TextOutput::write(std::string_view text) {
  const char *p = text.data();
  const char *end = p + text.size();
  char *start = buffer_.get();
  char *limit = start + capacity_ + kStoreSlack;
  if (text.size() <= kShortestExpansion &&
      capacity_ - used_ >= 2 * kShortestExpansion) { // most values and names
    used_ = static_cast<std::size_t>(
        expand_lines(start + used_, limit, p, end) - start);
    return;
  }
  while (p != end && error_ == 0) {
    std::size_t left = static_cast<std::size_t>(end - p);
    std::size_t room = capacity_ - used_;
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

// Text that passes through is copied with its CRs put in while its runs
// without a stop are short, as in a file of LF lines or a template, and goes
// out as it lies where a run is long, as in a file of CR LF lines.
template <char Stop>
const char *TextOutput::pass_through(const char *p, const char *end,
                                     bool &after_cr) {
  // With nothing gathered, a long run would go out in a single write: look
  // for one before copying anything.
  bool copy = used_ != 0;
  for (;;) {
    if (copy) {
      char *start = buffer_.get();
      Copied copied = copy_lines<Stop>(
          p, end, start + used_, start + capacity_ + kStoreSlack, after_cr);
      used_ = static_cast<std::size_t>(copied.out - start);
      p = copied.in;
      if (p != end && (*p == Stop || *p == kCtrlZ))
        return p;
    }
    copy = true;
    const char *run_end = find_run_end<Stop>(p, end, after_cr);
    if (run_end != p)
      after_cr = run_end[-1] == '\r';
    append_unchanged(p, run_end);
    if (run_end == end || *run_end != '\n' || error_ != 0)
      return run_end;
    append("\r\n", 2);
    after_cr = false;
    p = run_end + 1;
  }
}

template const char *TextOutput::pass_through<'%'>(const char *, const char *,
                                                   bool &);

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
  while (error_ == 0 && size > capacity_ - used_) {
    std::size_t room = capacity_ - used_;
    std::memcpy(buffer_.get() + used_, bytes, room);
    used_ = capacity_;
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
