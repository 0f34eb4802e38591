// The words in which bytes that Wine would change on the way (the
// environment, arguments) travel to a Windows program: "x" and two hex
// digits for each byte.
#ifndef PCTSWAP_E2E_WINE_HEX_WORDS_H
#define PCTSWAP_E2E_WINE_HEX_WORDS_H

#include <string>

namespace pctswap::e2e {

inline std::string encode_word(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string word = "x";
  for (unsigned char byte : bytes) {
    word += digits[byte >> 4];
    word += digits[byte & 15];
  }
  return word;
}

inline std::string decode_word(const char *word) {
  auto digit = [](char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
  };
  std::string bytes;
  for (const char *p = word + 1; p[0] != '\0' && p[1] != '\0'; p += 2)
    bytes += static_cast<char>(digit(p[0]) * 16 + digit(p[1]));
  return bytes;
}

} // namespace pctswap::e2e

#endif
