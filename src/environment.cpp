// The environment's index: an open-addressing table of the hashes of every
// name that some entry answers to. A name is any prefix of an entry that ends
// just before one of its "=" signs. Keys are not stored; a hit is confirmed by
// folding the entry's prefix again, which only happens for a real match or
// a hash collision.
#include "environment.h"

#include <algorithm>

namespace pctswap {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t hash_bytes(std::uint64_t hash, std::string_view bytes) {
  for (unsigned char byte : bytes)
    hash = (hash ^ byte) * kFnvPrime;
  return hash;
}

} // namespace

Environment::Environment(const std::vector<std::string_view> &entries,
                         CaseFold fold)
    : fold_(fold) {
  for (std::string_view entry : entries) {
    if (entry.empty() || entry.front() == '=')
      continue;
    std::size_t last_equals = entry.rfind('=');
    if (last_equals == std::string_view::npos)
      continue; // not of the form NAME=value: answers to no name
    entries_.push_back(entry);
    longest_name_ = std::max(longest_name_, last_equals);
  }
}

std::optional<std::string_view> Environment::find(std::string_view name) {
  if (name.empty() || name.size() > longest_name_)
    return std::nullopt;
  if (slots_.empty())
    build_index();
  key_.clear();
  if (!fold_(name, key_))
    return std::nullopt;
  std::uint64_t hash = hash_bytes(kFnvOffset, key_);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].name_length != 0;
       i = (i + 1) & mask) {
    const Slot &slot = slots_[i];
    if (slot.hash == hash && slot.name_length == name.size() &&
        names_equal(slot, key_))
      return entries_[slot.entry].substr(slot.name_length + 1);
  }
  return std::nullopt;
}

void Environment::build_index() {
  std::size_t names = 0;
  for (std::string_view entry : entries_)
    names +=
        static_cast<std::size_t>(std::count(entry.begin(), entry.end(), '='));
  std::size_t size = 8;
  while (size < 2 * names)
    size *= 2;
  slots_.assign(size, Slot{});

  // Each entry is folded once, piece by piece between its "=" signs, and
  // the hash carried along, so that an entry with many "=" in its value
  // costs no more than its length.
  for (std::uint32_t e = 0; e < entries_.size(); ++e) {
    std::string_view entry = entries_[e];
    key_.clear();
    std::uint64_t hash = kFnvOffset;
    std::size_t piece = 0;
    for (std::size_t equals = entry.find('='); equals != std::string_view::npos;
         equals = entry.find('=', equals + 1)) {
      std::size_t folded = key_.size();
      if (!fold_(entry.substr(piece, equals - piece), key_))
        break; // not valid text: neither this name nor any longer one matches
      hash = hash_bytes(hash, std::string_view(key_).substr(folded));
      insert(hash, e, static_cast<std::uint32_t>(equals));

      folded = key_.size();
      fold_(entry.substr(equals, 1), key_);
      hash = hash_bytes(hash, std::string_view(key_).substr(folded));
      piece = equals + 1;
    }
  }
}

// key_ holds the folded name. An entry earlier in the environment has
// already claimed an equal name, and keeps it.
void Environment::insert(std::uint64_t hash, std::uint32_t entry,
                         std::uint32_t name_length) {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].name_length != 0; i = (i + 1) & mask) {
    const Slot &slot = slots_[i];
    if (slot.hash == hash && slot.name_length == name_length &&
        names_equal(slot, key_))
      return;
  }
  slots_[i] = Slot{hash, entry, name_length};
}

bool Environment::names_equal(const Slot &slot, std::string_view name_key) {
  slot_key_.clear();
  return fold_(entries_[slot.entry].substr(0, slot.name_length), slot_key_) &&
         slot_key_ == name_key;
}

} // namespace pctswap
