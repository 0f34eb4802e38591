// An output that keeps what reaches it, for checking the core in-process,
// text placed where reading past it shows, and the check of one lookup in an
// environment of the test's own.
#ifndef PCTSWAP_TEST_SUPPORT_H
#define PCTSWAP_TEST_SUPPORT_H

#include "byte_sink.h"
#include "environment.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pctswap::testing {

// Keeps each write. The write numbered fail_at (from 0) fails with error and
// is not kept; so does every later one, or, with kOnce, none: a fault that
// passes, such as a full disk that someone clears.
class RecordingOutput : public RawOutput {
public:
  enum Failure { kFromThenOn, kOnce };
  explicit RecordingOutput(int error = 0, std::size_t fail_at = 0,
                           Failure failure = kFromThenOn)
      : error_(error), fail_at_(fail_at), failure_(failure) {}
  int write_all(std::string_view bytes) override {
    std::size_t number = attempts_++;
    if (error_ != 0 &&
        (number == fail_at_ || (number > fail_at_ && failure_ == kFromThenOn)))
      return error_;
    writes.emplace_back(bytes);
    return 0;
  }
  std::string text() const {
    std::string all;
    for (const std::string &write : writes)
      all += write;
    return all;
  }
  std::vector<std::string> writes;

private:
  int error_;
  std::size_t fail_at_;
  Failure failure_;
  std::size_t attempts_ = 0;
};

// For copy_text() alone: settles no reference, so that the copy stops at
// every percent sign.
struct SettleNone {
  static constexpr std::size_t kReads = 0;
  static constexpr std::size_t kStores = 0;
  bool operator()(const char *&, char *&, std::uint64_t) const {
    return false;
  }
};

// Numbers drawn from a seed, the same on every run and platform, for tests
// over many random cases.
class Random {
public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  // The next number; its high bits are the well mixed ones.
  std::uint32_t next() { return state_ = state_ * 1103515245u + 12345u; }
  // A number below limit.
  std::uint32_t below(std::uint32_t limit) { return (next() >> 8) % limit; }

private:
  std::uint32_t state_;
};

// size bytes drawn from a small alphabet, so that the bytes that matter
// meet one another often.
inline std::string random_text(std::size_t size, const char *alphabet,
                               std::uint32_t seed) {
  auto letters =
      static_cast<std::uint32_t>(std::char_traits<char>::length(alphabet));
  Random random(seed);
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += alphabet[random.below(letters)];
  return text;
}

// Bytes at a chosen offset from a 64-byte boundary, at the very end of
// their memory, so that a read past them shows under the sanitizers, and
// after CRs that a scan looking before them would take for their own.
class PlacedText {
public:
  PlacedText(std::string_view bytes, std::size_t offset)
      : memory_(static_cast<char *>(
            ::operator new(offset + bytes.size(), kAlignment))),
        bytes_(memory_.get() + offset, bytes.size()) {
    std::memset(memory_.get(), '\r', offset);
    if (!bytes.empty())
      std::memcpy(memory_.get() + offset, bytes.data(), bytes.size());
  }
  std::string_view bytes() const { return bytes_; }

private:
  static constexpr std::align_val_t kAlignment{64};
  struct Free {
    void operator()(char *memory) const {
      ::operator delete(memory, kAlignment);
    }
  };
  std::unique_ptr<char, Free> memory_;
  std::string_view bytes_;
};

// Bytes that end where readable memory ends: the page after them can be
// neither read nor written, so that a read past their end faults in every
// build, on every CPU and under an emulator, not only where a sanitizer
// watches. Before them lie CRs, as before PlacedText's bytes.
class GuardedText {
public:
  explicit GuardedText(std::string_view bytes) {
    std::size_t page = page_size();
    std::size_t before = (bytes.size() + kBefore + page - 1) / page * page;
    size_ = before + page;
#if defined(_WIN32)
    memory_ = static_cast<char *>(
        VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    bool guarded =
        memory_ != nullptr &&
        VirtualProtect(memory_ + before, page, PAGE_NOACCESS, &old) != 0;
#else
    void *memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    memory_ = memory == MAP_FAILED ? nullptr : static_cast<char *>(memory);
    bool guarded =
        memory_ != nullptr && mprotect(memory_ + before, page, PROT_NONE) == 0;
#endif
    if (!guarded)
      throw std::runtime_error("no guard page");
    char *start = memory_ + before - bytes.size();
    std::memset(memory_, '\r', before - bytes.size());
    if (!bytes.empty())
      std::memcpy(start, bytes.data(), bytes.size());
    bytes_ = std::string_view(start, bytes.size());
  }
  GuardedText(const GuardedText &) = delete;
  GuardedText &operator=(const GuardedText &) = delete;
  ~GuardedText() {
#if defined(_WIN32)
    VirtualFree(memory_, 0, MEM_RELEASE);
#else
    munmap(memory_, size_);
#endif
  }
  std::string_view bytes() const { return bytes_; }

private:
  // Readable bytes before the text, for a scan that looks at the byte
  // before where it begins.
  static constexpr std::size_t kBefore = 64;

  static std::size_t page_size() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
  }

  char *memory_ = nullptr;
  std::size_t size_ = 0;
  std::string_view bytes_;
};

// A name looked up among entries with the platform's rules of letter case,
// and the value it should find, if any.
struct Lookup {
  std::vector<std::string_view> entries;
  std::string name;
  std::optional<std::string> value;
};

inline void check(const Lookup &lookup) {
  Environment environment(lookup.entries, platform::fold_case);
  std::optional<std::string_view> found = environment.find(lookup.name);
  std::optional<std::string> value;
  if (found)
    value = std::string(*found);
  EXPECT_EQ(value, lookup.value) << "name: " << lookup.name;
}

} // namespace pctswap::testing

#endif
