// The reference scanner. It copies its input to the output, replacing each
// %NAME% by the value of the environment variable NAME; a reference to a
// variable that is not defined, or one that a space or the end of the input
// breaks off, is written back as it came in. Values are never scanned again.
//
// The input arrives in blocks as read, in the text mode of text_mode/, and
// the output does not depend on where the blocks split it. The only things
// of the input held between blocks are whether the last byte was a CR and
// the name being collected, and the name only while it could still be some
// variable's: a longer one is passed on as its own write-back. With the
// fixed memory of recent answers, memory stays bounded whatever the input.
#ifndef PCTSWAP_EXPANDER_H
#define PCTSWAP_EXPANDER_H

#include "answers.h"
#include "environment.h"
#include "scan/copy.h"
#include "scan/window.h"
#include "text_mode/output.h"

#include <optional>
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
  const char *pass(const char *p, const char *end);
  const char *settle_windows(const char *percent, const char *end);
  const char *settle_window(const char *p, const char *end,
                            const Window &window);
  const Answers::Answer *answer_for(std::string_view name,
                                    const char *readable_end);
  std::optional<std::string_view> value_of(std::string_view name,
                                           const Answers::Answer *answer);
  const char *settle_reference(const char *p, const char *end);
  const char *collect(const char *p, const char *end);
  void write_reference(std::string_view name, char closer,
                       const char *readable_end);
  void end_gathered_reference(char closer);
  void add_to_name(std::string_view bytes);
  void write_back_name();
  void reset();

  // The window's text as it leaves, with room for what put_text() stores
  // past it and for what copy_chunks() reads past it.
  static constexpr std::size_t kWindowText =
      2 * Window::kSize + kOverstore + kChunkOverstore;
  // The most that settle_window() stores at one reservation: the text of a
  // window with a CR for each byte, and a kept answer for each reference
  // that fits in it, the shortest being %a%.
  static constexpr std::size_t kShortestReference = 3;
  static constexpr std::size_t kWindowOutput =
      2 * Window::kSize +
      Window::kSize / kShortestReference * sizeof(Answers::Answer::output) +
      kChunkOverstore;
  static_assert(kWindowOutput <= TextOutput::kLargestReserve &&
                kCopyRoom <= TextOutput::kLargestReserve);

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
  Answers answers_;
};

} // namespace pctswap

#endif
