#include "answers.h"

#include "text_mode/line_ends.h"

#include <cstring>
#include <optional>

namespace pctswap {

void Answers::learn(Answer &place, const Key &name) {
  place.name = name;
  place.kept = false;
  place.value = environment_.find(name.text());
  // Translated first where it may store past what it keeps.
  char translated[2 * sizeof place.output + kOverstore];
  char *end;
  if (std::optional<std::string_view> value = place.value) {
    if (value->size() > sizeof place.output)
      return;
    end = translate(*value, value->data() + value->size(), translated,
                    translated + sizeof translated);
  } else {
    // The reference as it came in, translated from a copy of the key with
    // room to read past it, which lets the translator take its vector steps.
    char padded[2 * kLongestName] = {};
    std::memcpy(padded, name.words, sizeof name.words);
    translated[0] = '%';
    end = translate(std::string_view(padded, name.size), padded + sizeof padded,
                    translated + 1, translated + sizeof translated);
    *end++ = '%';
  }
  if (end - translated > std::ptrdiff_t(sizeof place.output))
    return;
  place.size = static_cast<std::uint32_t>(end - translated);
  place.kept = true;
  std::memcpy(place.output, translated, sizeof place.output);
}

} // namespace pctswap
