// The hash that the lookup index and the scanner's memory of recent
// references file names under.
#ifndef PCTSWAP_HASH_H
#define PCTSWAP_HASH_H

#include <cstdint>
#include <cstring>
#include <string_view>

namespace pctswap {

// A hash of a few bytes, taken a word at a time. The bytes that do not fill
// a word are read in place, in words that may overlap: a word put together
// in memory byte by byte stalls when read back whole.
inline std::uint64_t hash_bytes(std::string_view bytes) {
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

} // namespace pctswap

#endif
