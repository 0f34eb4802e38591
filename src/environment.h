// The lookup of a reference's name among the environment's entries, with
// letter case ignored by the user's rules. An index of every name the entries
// can answer to is built on the first lookup, so that a run without
// references never pays for it and a lookup never walks the entries.
#ifndef PCTSWAP_ENVIRONMENT_H
#define PCTSWAP_ENVIRONMENT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pctswap {

// Appends to key the form under which text is compared: two texts are equal
// without regard to letter case exactly when their keys are equal. Returns
// false when text is not valid in the user's character set; such a text
// equals nothing.
using CaseFold = bool (*)(std::string_view text, std::string &key);

class Environment {
public:
  // entries are "NAME=value" texts in the host's order, which must outlive
  // the Environment; those beginning with "=" are not variables and are
  // left out.
  Environment(const std::vector<std::string_view> &entries, CaseFold fold);

  // The value of the first entry whose text is longer than name, holds "="
  // right after name's length in bytes, and begins with bytes equal to name
  // without regard to letter case. A name may itself hold "=": the entry
  // A=B=C gives the name A the value B=C and the name A=B the value C.
  std::optional<std::string_view> find(std::string_view name);

  // No name longer than this many bytes has a value.
  std::size_t longest_name() const { return longest_name_; }

private:
  // One name that an entry answers to: its first name_length bytes.
  struct Slot {
    std::uint32_t check = 0; // high bits of the name's hash
    std::uint32_t entry = 0;
    std::uint32_t name_length = 0; // 0 marks an empty slot
  };

  // A lookup's answer, kept under the name as it was written.
  struct Remembered {
    std::string name; // empty marks an unused place
    std::optional<std::string_view> value;
  };

  std::optional<std::string_view> look_up(std::string_view name);
  void build_index();
  void insert(std::uint64_t hash, std::uint32_t entry,
              std::uint32_t name_length);
  bool names_equal(const Slot &slot, std::string_view name_key);

  std::vector<std::string_view> entries_;
  CaseFold fold_;
  std::size_t longest_name_ = 0;
  std::vector<Slot> slots_; // open addressing; empty until the first lookup
  std::string key_;         // scratch: the key being looked up or inserted
  std::string slot_key_;    // scratch: the key of a slot being compared
  // Recent answers, by a hash of the name's bytes. Templates name the same
  // few variables again and again, and comparing a name's bytes costs far
  // less than folding its case.
  std::array<Remembered, 256> remembered_;
};

} // namespace pctswap

#endif
