// The lookup of a reference's name among the environment's entries, with
// letter case ignored by the user's rules. An index of the entries is built
// on the first lookup, so that a run without references never pays for it
// and a lookup reads only the entries of its name's first name.
#ifndef PCTSWAP_ENVIRONMENT_H
#define PCTSWAP_ENVIRONMENT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pctswap {

// Appends to key the form under which text is compared: two texts are equal
// without regard to letter case exactly when their keys are equal. The key
// of a text is the keys of its characters one after another, and a
// character whose lower case is an ASCII character has that one byte for
// its key. Returns false when text is not valid in the user's character
// set; such a text equals nothing. Where the fold takes every byte below
// 0x80, alone and all of them in a row, to its ASCII lower case, the
// Environment folds ASCII text itself.
using CaseFold = bool (*)(std::string_view text, std::string &key);

class Environment {
public:
  // entries are "NAME=value" texts in the host's order, which must outlive
  // the Environment; those beginning with "=" are not variables and are
  // left out.
  Environment(std::vector<std::string_view> entries, CaseFold fold);

  // The value of the first entry whose text is longer than name, holds "="
  // right after name's length in bytes, and begins with bytes equal to name
  // without regard to letter case. A name may itself hold "=": the entry
  // A=B=C gives the name A the value B=C and the name A=B the value C.
  std::optional<std::string_view> find(std::string_view name);

  // No name longer than this many bytes has a value.
  std::size_t longest_name() const { return longest_name_; }

  // The most slots of the index that one lookup reads: the longest run of
  // occupied slots and the empty one after it. It shows how well the index
  // spreads the names, whatever their shape.
  std::size_t longest_probe();

private:
  static constexpr std::uint32_t kNoEntry = UINT32_MAX;
  static constexpr std::size_t kInvalid = SIZE_MAX;

  void build_index();
  bool user_fold_is_ascii();
  std::size_t slot_for(std::string_view key, std::uint64_t hash);
  std::size_t bit_seen(std::uint64_t hash) const;
  std::size_t fold(std::string_view text, std::string &buffer, std::size_t at);
  std::size_t fold_by_user(std::string_view text, std::string &buffer,
                           std::size_t at);
  bool same_text(std::string_view text, std::string_view key);

  std::vector<std::string_view> entries_;
  std::vector<std::uint32_t> first_equals_; // where each entry's name ends
  CaseFold fold_;
  std::size_t longest_name_ = 0;
  bool indexed_ = false;
  // Open addressing, by the folded first name: each slot holds the entries
  // whose first names, the text before their first "=", are equal without
  // regard to letter case. A lookup that misses mostly ends at
  // hashes_seen_; past it, it reads only checks_.
  std::vector<std::uint16_t> checks_; // bits of the hash; 0 marks an empty slot
  std::vector<std::uint32_t> firsts_; // the first entry of each slot's name
  // A bit for each of 16 times as many hashes as there are slots, set where
  // some first name's hash falls. Most lookups that miss end at its test, a
  // branch that a run of misses predicts, instead of a walk through a run
  // of slots whose length the data decides.
  std::vector<std::uint64_t> hashes_seen_;
  // The next entry with the same first name, case ignored, in the
  // environment's order.
  std::vector<std::uint32_t> next_alike_;
  // Whether ASCII text is folded here rather than by fold_.
  bool ascii_folds_here_ = false;
  // Buffers of keys, each at least as long as the longest name, which holds
  // any ASCII key: the key being looked up or inserted, and the key being
  // compared with it.
  std::string key_;
  std::string other_key_;
  std::string user_key_; // scratch: what fold_ gives
};

} // namespace pctswap

#endif
