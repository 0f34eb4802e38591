// The environment's index: an open-addressing table with one slot for each
// first name, the text of an entry before its first "=", folded. Letter case
// never makes "=" of another character, so a name and the entry it matches
// have their first "=" after the same folded text: the slot of the name's
// first name leads to the only entries that can match, in the environment's
// order. Keys are not stored; a hit is confirmed by folding the entry's
// first name again, which only happens for a real match or a hash
// collision. Building the index and each lookup take time in proportion to
// the texts they fold, however many "=" the entries hold.
#include "environment.h"

#include <algorithm>
#include <cstring>

namespace pctswap {
namespace {

// A hash of a few bytes, taken a word at a time. The bytes that do not fill
// a word are read in place, in words that may overlap: a word put together
// in memory byte by byte stalls when read back whole.
std::uint64_t hash_bytes(std::string_view bytes) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  auto mix = [](std::uint64_t word) {
    word *= kMultiplier;
    return word ^ (word >> 29);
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
    return mix(hash ^ load(p + size - 8, 8));
  }
  if (size >= 4)
    return mix(hash ^ load(p, 4) ^ load(p + size - 4, 4) << 32);
  if (size > 0)
    hash ^=
        load(p, 1) | load(p + size / 2, 1) << 8 | load(p + size - 1, 1) << 16;
  return mix(hash);
}

// The bits of a hash kept in a slot: the high ones, as the low ones already
// chose the slot.
std::uint32_t check_bits(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash >> 32);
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
  std::size_t name_equals = name.find('=');
  key_.clear();
  if (!fold(name.substr(0, name_equals), key_))
    return std::nullopt;
  std::uint32_t entry = slot_for(key_, hash_bytes(key_)).first;
  if (name_equals == std::string_view::npos) {
    // Every entry here has the same first name, case ignored; the name
    // matches the first one whose first name is as long in bytes.
    while (entry != kNoEntry && first_equals_[entry] != name.size())
      entry = next_alike_[entry];
  } else {
    // The rest of the name, from its first "=", is compared in full.
    if (entry != kNoEntry && !fold(name.substr(name_equals), key_))
      return std::nullopt;
    for (; entry != kNoEntry; entry = next_alike_[entry]) {
      std::string_view text = entries_[entry];
      if (text.size() > name.size() && text[name.size()] == '=' &&
          same_text(text.substr(0, name.size()), key_))
        break;
    }
  }
  if (entry == kNoEntry)
    return std::nullopt;
  return entries_[entry].substr(name.size() + 1);
}

void Environment::build_index() {
  indexed_ = true;
  for (unsigned char byte = 1; byte < 128; ++byte) {
    key_.clear();
    char text = static_cast<char>(byte);
    if (fold_(std::string_view(&text, 1), key_) && key_.size() == 1 &&
        static_cast<unsigned char>(key_[0]) < 128)
      ascii_keys_[byte] = key_[0];
  }
  // At most two thirds full, which keeps probes short and the table small
  // even for an environment of thousands of variables.
  std::size_t size = 8;
  while (size < entries_.size() + entries_.size() / 2)
    size *= 2;
  slots_.assign(size, Slot{});
  next_alike_.assign(entries_.size(), kNoEntry);
  // From the last entry to the first, each put at the head of its slot's
  // list, so that every list is in the environment's order.
  for (std::uint32_t entry = static_cast<std::uint32_t>(entries_.size());
       entry-- > 0;) {
    key_.clear();
    if (!fold(entries_[entry].substr(0, first_equals_[entry]), key_))
      continue; // not valid text: equal to no name
    std::uint64_t hash = hash_bytes(key_);
    Slot &slot = slot_for(key_, hash);
    if (slot.first == kNoEntry)
      slot.check = check_bits(hash);
    next_alike_[entry] = slot.first;
    slot.first = entry;
  }
}

// The slot of the first name whose key is key, of that hash, or the empty
// slot where it would go.
Environment::Slot &Environment::slot_for(std::string_view key,
                                         std::uint64_t hash) {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].first != kNoEntry; i = (i + 1) & mask) {
    const Slot &slot = slots_[i];
    std::string_view text = entries_[slot.first];
    if (slot.check == check_bits(hash) &&
        same_text(text.substr(0, first_equals_[slot.first]), key))
      break;
  }
  return slots_[i];
}

// The user's folding, with ASCII text folded by table.
bool Environment::fold(std::string_view text, std::string &key) {
  std::size_t start = key.size();
  key.resize(start + text.size());
  char *out = key.data() + start;
  for (unsigned char byte : text) {
    char folded = byte < 128 ? ascii_keys_[byte] : 0;
    if (folded == 0) {
      key.resize(start);
      return fold_(text, key);
    }
    *out++ = folded;
  }
  return true;
}

bool Environment::same_text(std::string_view text, std::string_view key) {
  other_key_.clear();
  return fold(text, other_key_) && other_key_ == key;
}

} // namespace pctswap
