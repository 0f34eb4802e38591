#include "answers.h"

#include "text_mode/line_ends.h"

#include <cstring>
#include <optional>

namespace pctswap {
namespace {

// Whether a key's name holds an LF. Its words are zero past the name, and a
// zero byte is no LF; a word holds an LF where its bytes XOR LF hold a zero
// byte, which the borrows of a subtraction show in the high bits.
bool holds_lf(const Answers::Key &name) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 0xFF;
  std::uint64_t zeros = 0;
  for (std::uint64_t word : name.words) {
    std::uint64_t other = word ^ kOnes * '\n';
    zeros |= (other - kOnes) & ~other & kOnes * 0x80;
  }
  return zeros != 0;
}

} // namespace

void Answers::learn(Answer &place, const Key &name) {
  place.name = name;
  place.kept = false;
  place.value = environment_.find(name.text());
  // Where no variable has the name, the reference leaves as it came, closed
  // by its percent sign, and needs no translation unless the name has an
  // LF, which only a gathered name may have.
  if (!place.value && !holds_lf(name)) {
    static_assert(sizeof place.output >= 1 + sizeof name.words + 1);
    place.output[0] = '%';
    std::memcpy(place.output + 1, name.words, sizeof name.words);
    place.output[1 + name.size] = '%';
    place.size = name.size + 2;
    place.kept = true;
    return;
  }
  keep_translated(place);
}

// Keeps what a reference to the place's name leaves, translated, where it
// fits: translated first where it may store past what it keeps, with room
// past the text for translate() to read.
void Answers::keep_translated(Answer &place) {
  char written_back[1 + kLongestName + 1 + kChunkSize] = {};
  std::string_view text;
  const char *readable_end;
  if (place.value) {
    text = *place.value;
    readable_end = text.data() + text.size();
  } else {
    written_back[0] = '%';
    std::memcpy(written_back + 1, place.name.words, place.name.size);
    written_back[1 + place.name.size] = '%';
    text = std::string_view(written_back, place.name.size + 2);
    readable_end = written_back + sizeof written_back;
  }
  if (text.size() > sizeof place.output)
    return;
  char translated[2 * sizeof place.output + kOverstore];
  char *end = translate(text, readable_end, translated,
                        translated + sizeof translated);
  if (end - translated > std::ptrdiff_t(sizeof place.output))
    return;
  place.size = static_cast<std::uint32_t>(end - translated);
  place.kept = true;
  std::memcpy(place.output, translated, sizeof place.output);
}

} // namespace pctswap
