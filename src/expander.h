// The reference scanner. It copies its input to the output, replacing each
// %NAME% by the value of the environment variable NAME; a reference to a
// variable that is not defined, or one that a space or the end of the input
// breaks off, is written back as it came in. Values are never scanned again.
//
// The input arrives in blocks as read, in the text mode of text_mode.h, and
// the output does not depend on where the blocks split it. The only things
// of the input held between blocks are whether the last byte was a CR and
// the name being collected, and the name only while it could still be some
// variable's: a longer one is passed on as its own write-back. With the
// fixed memory of recent answers, memory stays bounded whatever the input.
#ifndef PCTSWAP_EXPANDER_H
#define PCTSWAP_EXPANDER_H

#include "environment.h"
#include "text_mode.h"
#include "window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pctswap {

class Expander {
public:
  // device: the input is a character device, which text mode reads block
  // by block.
  Expander(Environment &environment, TextOutput &out, bool device);

  // Passes on one block as read. Returns false once a Ctrl-Z has ended the
  // input.
  bool feed(std::string_view block);

  // Ends the input: writes back a reference left open.
  void finish();

private:
  const char *settle_window(const char *percent, const char *end);
  const char *settle_reference(const char *p, const char *end);
  const char *collect(const char *p, const char *end);
  // A name of up to kLongestRemembered bytes in four words, zero past its
  // end: the key under which the expander remembers what a reference wrote.
  static constexpr std::size_t kLongestRemembered = 32;
  struct NameKey {
    NameKey() = default;
    // The name's bytes up to readable_end may be read, at least its own.
    NameKey(std::string_view name, const char *readable_end);
    std::string_view text() const {
      return std::string_view(reinterpret_cast<const char *>(words), size);
    }
    // Compared without a branch for each word, and only as far as the
    // first two words for the many names that fit in them.
    bool operator==(const NameKey &other) const {
      return ((size ^ other.size) | (words[0] ^ other.words[0]) |
              (words[1] ^ other.words[1])) == 0 &&
             (size <= 16 ||
              ((words[2] ^ other.words[2]) | (words[3] ^ other.words[3])) == 0);
    }

    std::uint64_t words[kLongestRemembered / 8] = {};
    std::uint32_t size = 0;
  };

  // What a reference to a short name wrote, with its LFs as CR LF, or, for a
  // long value, the value itself.
  struct Remembered {
    NameKey name; // an empty name marks an unused place
    std::uint32_t last_used = 0;
    std::uint32_t output_size = 0;
    std::string_view long_value;
    char output[2 * (kLongestRemembered + 2)]; // holds any write-back
  };

  // The most that settle_window() stores at one reservation: the text of a
  // window with a CR for each byte, and an answer for each reference in it.
  static constexpr std::size_t kWindowOutput =
      2 * Window::kSize + Window::kSize / 3 * sizeof(Remembered::output) +
      kOverstore;
  static_assert(kWindowOutput <= TextOutput::kLargestReserve);

  char *put_reference(char *out, const char *out_limit, std::string_view name,
                      char closer, const char *readable_end);
  void end_reference(std::string_view name, char closer,
                     const char *readable_end);
  const Remembered &remembered(const NameKey &name);
  void remember(Remembered &place, const NameKey &name);
  void end_gathered_reference(char closer);
  void add_to_name(std::string_view bytes);
  void write_back_name();
  void reset();

  Environment &environment_;
  TextOutput &out_;
  bool device_;
  bool collecting_ = false;
  // The last input byte was a CR. Copying, it has been written already;
  // collecting, it joins the name only once the next byte shows that it is
  // not the CR of a CR LF pair.
  bool after_cr_ = false;
  // The name outgrew every variable's, so its write-back, the percent sign and
  // the name so far, has been passed on already and name_ is empty.
  bool name_passed_on_ = false;
  std::string name_;
  // Two places for each hash; a new name takes the one less recently used.
  // Templates name the same few variables again and again; writing what a
  // name wrote before costs far less than looking it up and translating its
  // value. Made at the first reference, so that a run without references
  // never touches it.
  static constexpr std::size_t kPlaces = 128;
  std::unique_ptr<Remembered[]> remembered_;
  std::uint32_t clock_ = 0; // counts the answers given from remembered_
};

} // namespace pctswap

#endif
