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
#include "scan/find.h"
#include "simd/bytes16.h"
#include "text_mode/output.h"

#include <algorithm>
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
  // Where passing text stopped, and why: at the block's end, at a Ctrl-Z,
  // or at the percent sign of a reference whose name is to be gathered.
  struct Passed {
    enum Stop { kEnd, kCtrlZ, kGather };
    const char *at;
    Stop stop;
  };

  struct InReach;
  Passed pass_on(const char *p, const char *end);
  bool settle_in_reach(const char *&p, char *&out, const char *out_limit,
                       std::uint64_t name_ends);
  const char *settle_in_block(const char *name, const char *end);
  const char *collect(const char *p, const char *end);
  void write_reference(std::string_view name, char closer,
                       const char *readable_end);
  void end_gathered_reference(char closer);
  void add_to_name(std::string_view bytes);
  void write_back_name();
  void reset();

  // settle_in_reach() reads this many bytes from the percent sign: the
  // key's, and a chunk copied from it; and it stores this many from where
  // its output goes: an answer, or the reference as it came, in one chunk.
  static constexpr std::size_t kReferenceReads =
      std::max(1 + Answers::kLongestName, kChunkSize);
  static constexpr std::size_t kReferenceStores =
      std::max(Answers::Answer::kStores, kChunkSize);
  // A name that ends in the window of name_ends_in() is copied with its two
  // signs in one chunk, and is short enough for the memory of answers.
  static_assert(kNameWindow <= kChunkSize &&
                kNameWindow <= Answers::kLongestName);
  // What pass_on() reserves at once.
  static constexpr std::size_t kPassRoom = TextOutput::kLargestReserve;
  static_assert(kReferenceStores + kCopyRoom <= kPassRoom);

  Environment &environment_;
  TextOutput &out_;
  bool device_;
  std::size_t longest_name_; // no longer name has a value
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
