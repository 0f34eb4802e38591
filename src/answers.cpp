#include "answers.h"

#include "text_mode/line_ends.h"

#include <optional>

namespace pctswap {

void Answers::learn(Answer &place, const Key &name) {
  place.name = name;
  place.long_value = std::string_view();
  // Translated first where it may store past what it keeps.
  char translated[2 * sizeof place.output + kOverstore];
  char *end;
  if (std::optional<std::string_view> value = environment_.find(name.text())) {
    if (value->size() > sizeof place.output) {
      place.long_value = *value;
      return;
    }
    end = translate(*value, value->data() + value->size(), translated,
                    translated + sizeof translated);
    if (end - translated > std::ptrdiff_t(sizeof place.output)) {
      place.long_value = *value;
      return;
    }
  } else {
    // The reference as it came in, read from a copy of the key with room to
    // read past it.
    char padded[2 * kLongestName] = {};
    std::memcpy(padded, name.words, sizeof name.words);
    translated[0] = '%';
    end = translate(std::string_view(padded, name.size), padded + sizeof padded,
                    translated + 1, translated + sizeof translated);
    *end++ = '%';
  }
  place.size = static_cast<std::uint32_t>(end - translated);
  std::memcpy(place.output, translated, place.size);
}

} // namespace pctswap
