// Every short input over the bytes that matter, at every place where the
// vector steps and the byte-at-a-time code meet, against the model. Where the
// fuzzer samples, this covers each short shape deterministically.
#include "expander.h"
#include "platform/platform.h"
#include "reference_model.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pctswap {
namespace {

// The bytes with a meaning to text mode or to the scanner, and a name byte in
// both cases.
constexpr char kAlphabet[] = {'%', 'a', 'A', ' ', '\r', '\n', '\x1a', '\0'};
constexpr std::size_t kLetters = sizeof kAlphabet;

// The longest input tried. Each byte more multiplies the cases by eight; an
// emulator runs them tens of times slower than the machine.
#if defined(PCTSWAP_SHORT_INPUTS_UNDER_EMULATOR)
constexpr std::size_t kLongest = 4;
#else
constexpr std::size_t kLongest = 5;
#endif

// Where an input begins among 64 bytes: at a step of 16 bytes, just before
// one, where a name's window of 32 bytes from a step's start ends, at the
// last byte, and across the end.
constexpr std::size_t kOffsets[] = {0, 15, 16, 47, 48, 61, 63};

std::string expand(Environment &environment,
                   const std::vector<std::string_view> &blocks) {
  testing::RecordingOutput raw;
  {
    TextOutput out(raw, 4096);
    Expander expander(environment, out, false);
    // Each block at the end of its memory, where reading past it shows.
    for (std::string_view bytes : blocks) {
      testing::PlacedText block(bytes, 0);
      if (!bytes.empty() && !expander.feed(block.bytes()))
        break;
    }
    expander.finish();
    out.flush();
  }
  return raw.text();
}

std::string printable(const std::string &text) {
  std::string shown;
  for (unsigned char byte : text) {
    if (byte >= ' ' && byte < 0x7f) {
      shown += static_cast<char>(byte);
    } else {
      static const char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

// Text before the input that ends at offset: after a reference at the
// block's start, which the copy settles between its steps, or plain text, which
// passes through up to the input. Filler has LFs, so that the byte before the
// input is now and then one of them.
std::string text_before(std::size_t offset, bool reference_first) {
  const std::string filler = "text\nwith short lines, ";
  std::string text = reference_first ? "%A%" : "";
  while (text.size() < offset)
    text += filler;
  text.resize(offset);
  return text;
}

void check_every_short_input(const std::vector<std::string> &entries) {
  std::vector<std::string_view> views(entries.begin(), entries.end());
  Environment environment(views, platform::fold_case);
  // After the input, enough text for the widest step to read past it.
  const std::string after =
      " and the rest of the line\n" + std::string(80, 'z');
  std::string input;
  for (std::size_t length = 0; length <= kLongest; ++length) {
    std::vector<std::size_t> digits(length, 0);
    for (;;) {
      input.clear();
      for (std::size_t digit : digits)
        input += kAlphabet[digit];
      for (bool reference_first : {true, false}) {
        for (std::size_t offset : kOffsets) {
          if (reference_first && offset < 3)
            continue;
          const std::string text =
              text_before(offset, reference_first) + input + after;
          const std::string expected =
              pctswap_model::expected_output(entries, {text}, false);
          // Whole, and in two blocks split at each point inside the input.
          std::vector<std::vector<std::string_view>> feeds = {{text}};
          for (std::size_t split = offset + 1; split < offset + length; ++split)
            feeds.push_back({std::string_view(text).substr(0, split),
                             std::string_view(text).substr(split)});
          for (const std::vector<std::string_view> &blocks : feeds) {
            const std::string written = expand(environment, blocks);
            if (written != expected)
              FAIL() << "input \"" << printable(input) << "\" at offset "
                     << offset
                     << (reference_first ? " after a reference" : " after text")
                     << (blocks.size() == 1
                             ? std::string(", whole")
                             : ", split at " +
                                   std::to_string(blocks[0].size() - offset))
                     << "\nwritten:  " << printable(written)
                     << "\nexpected: " << printable(expected);
          }
        }
      }
      // The next input of this length, as a number in base kLetters.
      std::size_t at = 0;
      while (at < length && ++digits[at] == kLetters)
        digits[at++] = 0;
      if (at == length)
        break;
    }
  }
}

// A one-letter name is defined, with an LF in its value. Names of more
// letters are longer than every variable's and are written back as they
// came; with a longer variable, they are looked up.
TEST(ShortInputsTest, EveryShortInputMatchesTheModel) {
  check_every_short_input({"A=1\n2"});
}

TEST(ShortInputsTest,
     EveryShortInputMatchesTheModelWhereLongerNamesAreLookedUp) {
  check_every_short_input({"A=1\n2", "LONGEST=z"});
}

} // namespace
} // namespace pctswap
