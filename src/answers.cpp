#include "answers.h"

#include "text_mode/line_ends.h"

#include <cstring>
#include <optional>

namespace pctswap {

void Answers::learn(Answer &place, const Key &name) {
  place.name = name;
  place.kept = false;
  place.value = environment_.find(name.text());
  if (!place.value || place.value->size() > sizeof place.output)
    return;
  // Translated first where it may store past what it keeps.
  char translated[2 * sizeof place.output + kOverstore];
  char *end = translate(*place.value, place.value->data() + place.value->size(),
                        translated, translated + sizeof translated);
  if (end - translated > std::ptrdiff_t(sizeof place.output))
    return;
  place.size = static_cast<std::uint32_t>(end - translated);
  place.kept = true;
  std::memcpy(place.output, translated, sizeof place.output);
}

} // namespace pctswap
