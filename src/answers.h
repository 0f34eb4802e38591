// The memory of answers: for each of the last names met, the value that a
// reference to it writes, kept ready to copy, or that it names no variable,
// in which case the reference leaves as it came.
// Templates name the same few variables again and again; copying what a
// name wrote before costs far less than looking it up and translating its
// value. Names are kept in keys of fixed size and answers in places of fixed
// size, as fixed-size steps cost less than ones of a size that the data
// decides.
#ifndef PCTSWAP_ANSWERS_H
#define PCTSWAP_ANSWERS_H

#include "compiler.h"
#include "environment.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace pctswap {

class Answers {
public:
  // Names up to this long are remembered.
  static constexpr std::size_t kLongestName = 32;
  static_assert(kLongestName % 16 == 0, "keys are read 16 bytes at a time");

  // A name in words, zero past its end.
  struct Key {
    Key() = default;
    // A name of at most kLongestName bytes, whose bytes up to readable_end
    // may be read: kLongestName bytes from its start where there are as
    // many, and its own elsewhere.
    Key(std::string_view name, const char *readable_end);
    std::string_view text() const {
      return std::string_view(reinterpret_cast<const char *>(words), size);
    }
    // Compared without a branch for each word, and only as far as the
    // first 16 bytes for the many names that fit in them.
    bool operator==(const Key &other) const {
      if (((size ^ other.size) | (words[0] ^ other.words[0]) |
           (words[1] ^ other.words[1])) != 0)
        return false;
      if (size <= 16)
        return true;
      std::uint64_t rest = 0;
      for (std::size_t word = 2; word < kWords; ++word)
        rest |= words[word] ^ other.words[word];
      return rest == 0;
    }

    static constexpr std::size_t kWords = kLongestName / 8;
    std::uint64_t words[kWords] = {};
    std::uint32_t size = 0;
  };

  // What a reference to one name writes: its variable's value, kept ready
  // to copy with its LFs as CR LF where it fits; or, for no variable,
  // nothing, as the reference leaves as it came.
  struct Answer {
    Key name; // no reference has the empty name of a place not yet used
    std::uint32_t size = 0;
    bool kept = false;
    std::optional<std::string_view> value; // of the variable, if any
    char output[64];

    // put() stores this many bytes from out, whatever it keeps.
    static constexpr std::size_t kStores = sizeof output;

    // Copies the kept output whole to out, which has kStores bytes of room
    // before out_limit, and returns where the answer ends.
    char *put(char *out, const char *out_limit) const {
      assert(kept && out + kStores <= out_limit);
      (void)out_limit;
      std::memcpy(out, output, kStores);
      return out + size;
    }
  };

  explicit Answers(Environment &environment) : environment_(environment) {}

  // The answer for name, not empty, looked up where it is not kept.
  const Answer &find(const Key &name);

private:
  // Two places for each hash, which new names take in turn: a name that
  // comes back is found in either, and finding it writes nothing.
  static constexpr std::size_t kPairs = 64;

  void learn(Answer &place, const Key &name);
  void keep_value(Answer &place);

  Environment &environment_;
  // Made at the first reference, so that a run without references never
  // touches it.
  std::unique_ptr<Answer[]> places_;
  unsigned char next_taken_[kPairs] = {}; // which place of a pair, 0 or 1
};

PCTSWAP_ALWAYS_INLINE const Answers::Answer &Answers::find(const Key &name) {
  assert(name.size != 0);
  // Of the first 16 bytes and the size only: longer names that begin alike
  // meet in one pair of places, where they are told apart in full. The two
  // products are independent, which keeps the place ready soon.
  std::uint64_t hash = (name.words[0] ^ name.size) * 0x9E3779B97F4A7C15ull +
                       name.words[1] * 0xC2B2AE3D27D4EB4Full;
  if (places_ == nullptr)
    places_.reset(new Answer[2 * kPairs]);
  std::size_t pair = static_cast<std::size_t>(hash >> 58);
  static_assert(kPairs == 64, "the pair is the hash's top six bits");
  Answer *places = &places_[2 * pair];
  Answer *place = places[0].name == name   ? &places[0]
                  : places[1].name == name ? &places[1]
                                           : nullptr;
  if (place == nullptr) {
    place = &places[next_taken_[pair]];
    next_taken_[pair] ^= 1;
    learn(*place, name);
  }
  return *place;
}

// kLongestName bytes of 0xFF, then as many of zero: the kLongestName bytes
// from n before the middle keep the first n bytes of a name's.
struct KeyMask {
  unsigned char bytes[2 * Answers::kLongestName];
};
constexpr KeyMask kKeyMask = [] {
  KeyMask mask{};
  for (std::size_t at = 0; at < Answers::kLongestName; ++at)
    mask.bytes[at] = 0xFF;
  return mask;
}();

// A name read whole where the bytes past it may be read too, as they may in
// the middle of a block, and then cleared past its end with a mask of the
// same size.
PCTSWAP_ALWAYS_INLINE Answers::Key::Key(std::string_view name,
                                        const char *readable_end)
    : size(static_cast<std::uint32_t>(name.size())) {
  assert(name.size() <= kLongestName && readable_end >= name.data() + size);
  if (readable_end - name.data() < std::ptrdiff_t(kLongestName)) {
    std::memcpy(words, name.data(), name.size());
    return;
  }
  const unsigned char *keep =
      kKeyMask.bytes + Answers::kLongestName - name.size();
  auto word = [](const void *p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  };
  // Most names fill no more than the first 16 bytes.
  for (std::size_t at = 0; at < kWords; at += 2) {
    if (at != 0 && name.size() <= 8 * at)
      break;
    words[at] = word(name.data() + 8 * at) & word(keep + 8 * at);
    words[at + 1] = word(name.data() + 8 * at + 8) & word(keep + 8 * at + 8);
  }
}

} // namespace pctswap

#endif
