#include "answers.h"

#include "text_mode/line_ends.h"

#include <cstring>
#include <optional>

namespace pctswap {

void Answers::learn(Answer &place, const Key &name) {
  place.name = name;
  place.kept = false;
  place.value = environment_.find(name.text());
  if (place.value)
    keep_value(place);
}

// Keeps the place's value ready to copy, with its CRs, where it fits:
// translated first where translate() may store past what it keeps. The
// buffer is a frame of its own, so that learning a name that no variable
// has, as most of the names met once are, takes neither it nor its guard.
void Answers::keep_value(Answer &place) {
  std::string_view value = *place.value;
  if (value.size() > sizeof place.output)
    return;
  char translated[2 * sizeof place.output + kOverstore];
  char *end = translate(value, value.data() + value.size(), translated,
                        translated + sizeof translated);
  if (end - translated > std::ptrdiff_t(sizeof place.output))
    return;
  place.size = static_cast<std::uint32_t>(end - translated);
  place.kept = true;
  std::memcpy(place.output, translated, sizeof place.output);
}

} // namespace pctswap
