// The environment's index: an open-addressing table with one slot for each
// first name, the text of an entry before its first "=", folded. Letter case
// never makes "=" of another character, so a name and the entry it matches
// have their first "=" after the same folded text: the slot of the name's
// first name leads to the only entries that can match, in the environment's
// order. Keys are not stored; a hit is confirmed by folding the entry's
// first name again, which only happens for a real match or a hash
// collision. Building the index takes time in proportion to the first names
// it folds, however many "=" the entries hold; so does a lookup of a name
// without "=", and one with "=" adds a test for each entry of its first name
// (see find).
#include "environment.h"

#include "compiler.h"

#include <algorithm>
#include <cstring>

namespace pctswap {
namespace {

// A hash of a few bytes, taken a word at a time, of which every bit depends
// on every byte: the index takes its slot from the low bits, and names that
// differ only in their last characters must not crowd a few runs of slots.
// The bytes that do not fill a word are read in place, in words that may
// overlap: a word put together in memory byte by byte stalls when read back
// whole.
PCTSWAP_ALWAYS_INLINE std::uint64_t hash_bytes(std::string_view bytes) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  // A multiplication carries each bit of a word only upward; the shift
  // brings the high bits down again, so that words taken one after another
  // do not cancel each other out.
  auto mix = [](std::uint64_t word) {
    word *= kMultiplier;
    return word ^ (word >> 29);
  };
  // The finalizer of MurmurHash3: each output bit depends on each input bit.
  auto finish = [](std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
  };
  auto load = [](const char *p, std::size_t size) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, size);
    return word;
  };
  const char *p = bytes.data();
  std::size_t size = bytes.size();
  std::uint64_t hash = mix(size);
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8)
      hash = mix(hash ^ load(p + at, 8));
    return finish(hash ^ load(p + size - 8, 8));
  }
  if (size >= 4)
    return finish(hash ^ load(p, 4) ^ load(p + size - 4, 4) << 32);
  if (size > 0)
    hash ^=
        load(p, 1) | load(p + size / 2, 1) << 8 | load(p + size - 1, 1) << 16;
  return finish(hash);
}

// The position of the first "=" in name, or npos. Names looked up are
// short and seldom hold one: read a word at a time, in words that may
// overlap, and searched byte by byte only where a word holds one.
PCTSWAP_ALWAYS_INLINE std::size_t find_equals(std::string_view name) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
  if (name.size() < 8)
    return name.find('=');
  auto holds_equals = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + at, 8);
    word ^= kEachByte * '=';
    return ((word - kEachByte) & ~word & kEachByte * 0x80) != 0;
  };
  bool found = holds_equals(name.size() - 8);
  for (std::size_t at = 0; at + 8 < name.size(); at += 8)
    found |= holds_equals(at);
  return found ? name.find('=') : std::string_view::npos;
}

char ascii_lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte | 0x20) : byte;
}

// Writes text with its capitals A to Z made small to out, which has room for
// it. Returns false, with out's bytes undefined, when text holds a byte from
// 0x80 up.
PCTSWAP_ALWAYS_INLINE bool fold_ascii(std::string_view text, char *out) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = kEachByte * 0x80;
  const char *p = text.data();
  std::size_t size = text.size();
  std::uint64_t seen = 0; // the bytes, ored together
  if (size >= 8) {
    // Below 0x80, a byte gains its high bit from "A" up, and again from past
    // "Z" up, in sums that never carry into the next byte.
    auto fold_word = [&](std::size_t at) {
      std::uint64_t word;
      std::memcpy(&word, p + at, 8);
      seen |= word;
      std::uint64_t capitals = (word + kEachByte * (0x80 - 'A')) &
                               ~(word + kEachByte * (0x80 - 'Z' - 1)) &
                               kHighBits;
      word |= capitals >> 2;
      std::memcpy(out + at, &word, 8);
    };
    for (std::size_t at = 0; at + 8 < size; at += 8)
      fold_word(at);
    fold_word(size - 8); // may overlap the word before
    return (seen & kHighBits) == 0;
  }
  for (std::size_t at = 0; at < size; ++at) {
    seen |= static_cast<unsigned char>(p[at]);
    out[at] = ascii_lower(p[at]);
  }
  return seen < 0x80;
}

// The bits of a hash kept in a slot: high ones, as the low ones chose the
// slot, and never 0, which marks an empty slot.
std::uint16_t check_bits(std::uint64_t hash) {
  return static_cast<std::uint16_t>(hash >> 48 | 1);
}

} // namespace

// The entries that can be variables are kept in place, in their order, so
// that a large environment is not held twice.
Environment::Environment(std::vector<std::string_view> entries, CaseFold fold)
    : entries_(std::move(entries)), fold_(fold) {
  first_equals_.reserve(entries_.size());
  std::size_t kept = 0;
  for (std::string_view entry : entries_) {
    if (entry.empty() || entry.front() == '=')
      continue;
    std::size_t first_equals = entry.find('=');
    if (first_equals == std::string_view::npos || entry.size() > UINT32_MAX)
      continue; // not of the form NAME=value: answers to no name
    entries_[kept++] = entry;
    first_equals_.push_back(static_cast<std::uint32_t>(first_equals));
    longest_name_ = std::max(longest_name_, entry.rfind('='));
  }
  entries_.resize(kept);
}

std::optional<std::string_view> Environment::find(std::string_view name) {
  if (name.empty() || name.size() > longest_name_)
    return std::nullopt;
  if (!indexed_)
    build_index();
  std::size_t name_equals = find_equals(name);
  std::size_t first_end = fold(name.substr(0, name_equals), key_, 0);
  if (first_end == kInvalid)
    return std::nullopt;
  std::string_view first_key(key_.data(), first_end);
  std::uint64_t hash = hash_bytes(first_key);
  std::size_t bit = bit_seen(hash);
  if ((hashes_seen_[bit / 64] >> bit % 64 & 1) == 0)
    return std::nullopt;
  std::size_t slot = slot_for(first_key, hash);
  std::uint32_t entry = checks_[slot] != 0 ? firsts_[slot] : kNoEntry;
  if (name_equals == std::string_view::npos) {
    // Every entry here has the same first name, case ignored; the name
    // matches the first one whose first name is as long in bytes.
    while (entry != kNoEntry && first_equals_[entry] != name.size())
      entry = next_alike_[entry];
  } else if (entry != kNoEntry) {
    // The rest of the name, from its first "=", is compared in full with
    // each entry of the same first name that holds "=" where the name ends.
    // A shell keeps one entry for each name, so these are the case twins of
    // one name, few; an environment made to hold many, such as thousands of
    // A=<number>, costs each such lookup a test of one byte per entry.
    std::size_t key_end = fold(name.substr(name_equals), key_, first_end);
    if (key_end == kInvalid)
      return std::nullopt;
    std::string_view key(key_.data(), key_end);
    for (; entry != kNoEntry; entry = next_alike_[entry]) {
      std::string_view text = entries_[entry];
      if (text.size() > name.size() && text[name.size()] == '=' &&
          same_text(text.substr(0, name.size()), key))
        break;
    }
  }
  if (entry == kNoEntry)
    return std::nullopt;
  return entries_[entry].substr(name.size() + 1);
}

std::size_t Environment::longest_probe() {
  if (!indexed_)
    build_index();
  // From an empty slot on, so that a run that wraps around the table's end
  // is counted whole; the table is never full.
  std::size_t mask = checks_.size() - 1;
  std::size_t start = 0;
  while (checks_[start] != 0)
    ++start;
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t step = 1; step <= checks_.size(); ++step) {
    if (checks_[(start + step) & mask] != 0) {
      ++run;
    } else {
      longest = std::max(longest, run + 1);
      run = 0;
    }
  }
  return longest;
}

void Environment::build_index() {
  indexed_ = true;
  ascii_folds_here_ = user_fold_is_ascii();
  // An ASCII key is as long as its text, and no text folded here is longer
  // than the longest name.
  key_.assign(longest_name_, '\0');
  other_key_.assign(longest_name_, '\0');
  // At most two thirds full, which keeps probes short and the table small
  // even for an environment of thousands of variables.
  std::size_t size = 8;
  while (size < entries_.size() + entries_.size() / 2)
    size *= 2;
  checks_.assign(size, 0);
  firsts_.assign(size, kNoEntry);
  hashes_seen_.assign(size * 16 / 64, 0);
  next_alike_.assign(entries_.size(), kNoEntry);
  // From the last entry to the first, each put at the head of its slot's
  // list, so that every list is in the environment's order.
  for (std::uint32_t entry = static_cast<std::uint32_t>(entries_.size());
       entry-- > 0;) {
    std::size_t end =
        fold(entries_[entry].substr(0, first_equals_[entry]), key_, 0);
    if (end == kInvalid)
      continue; // not valid text: equal to no name
    std::string_view key(key_.data(), end);
    std::uint64_t hash = hash_bytes(key);
    std::size_t slot = slot_for(key, hash);
    checks_[slot] = check_bits(hash);
    std::size_t bit = bit_seen(hash);
    hashes_seen_[bit / 64] |= std::uint64_t{1} << bit % 64;
    next_alike_[entry] = firsts_[slot];
    firsts_[slot] = entry;
  }
}

// Whether the user's fold takes every byte below 0x80, alone and all of
// them in a row, to its ASCII lower case, as fold_ascii does. It does where
// the character set reads each of them as the ASCII character of its code
// and letter case pairs the ASCII letters; TCVN5712-1 reads 0x01 as "Ú",
// and Turkish pairs "I" with a dotless "ı".
bool Environment::user_fold_is_ascii() {
  std::string all(128, '\0');
  std::string lowered(128, '\0');
  for (std::size_t byte = 0; byte < 128; ++byte) {
    all[byte] = static_cast<char>(byte);
    lowered[byte] = ascii_lower(all[byte]);
    user_key_.clear();
    if (!fold_(all.substr(byte, 1), user_key_) ||
        user_key_ != lowered.substr(byte, 1))
      return false;
  }
  user_key_.clear();
  return fold_(all, user_key_) && user_key_ == lowered;
}

// The slot of the first name whose key is key, of that hash, or the empty
// slot where it would go.
PCTSWAP_ALWAYS_INLINE std::size_t Environment::slot_for(std::string_view key,
                                                        std::uint64_t hash) {
  std::size_t mask = checks_.size() - 1;
  std::uint16_t check = check_bits(hash);
  std::size_t i = hash & mask;
  for (; checks_[i] != 0; i = (i + 1) & mask) {
    if (checks_[i] != check)
      continue;
    std::string_view text = entries_[firsts_[i]];
    if (same_text(text.substr(0, first_equals_[firsts_[i]]), key))
      break;
  }
  return i;
}

// The bit of hashes_seen_ for hash. From bit 24 on, the hash's bits are
// neither the slot's, the low ones of an index of up to 2^20 slots, nor the
// check's, the top 16: a name that misses its slot's check still meets the
// test of hashes_seen_ by chance only.
PCTSWAP_ALWAYS_INLINE std::size_t
Environment::bit_seen(std::uint64_t hash) const {
  return static_cast<std::size_t>(hash >> 24) & (hashes_seen_.size() * 64 - 1);
}

// Writes the key of text into buffer from at on, and returns where the key
// ends, or kInvalid when text is not valid. ASCII text is folded here where
// the user's fold agrees; the rest by the user's fold.
PCTSWAP_ALWAYS_INLINE std::size_t
Environment::fold(std::string_view text, std::string &buffer, std::size_t at) {
  std::size_t end = at + text.size();
  if (ascii_folds_here_ && end <= buffer.size() &&
      fold_ascii(text, buffer.data() + at))
    return end;
  return fold_by_user(text, buffer, at);
}

std::size_t Environment::fold_by_user(std::string_view text,
                                      std::string &buffer, std::size_t at) {
  user_key_.clear();
  if (!fold_(text, user_key_))
    return kInvalid;
  std::size_t end = at + user_key_.size();
  if (buffer.size() < end)
    buffer.resize(end);
  std::memcpy(buffer.data() + at, user_key_.data(), user_key_.size());
  return end;
}

bool Environment::same_text(std::string_view text, std::string_view key) {
  std::size_t end = fold(text, other_key_, 0);
  return end == key.size() &&
         std::memcmp(other_key_.data(), key.data(), key.size()) == 0;
}

} // namespace pctswap
