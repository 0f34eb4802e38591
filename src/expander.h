// The reference scanner. It copies its input to the next stage, replacing each
// %NAME% by the value of the environment variable NAME; a reference to a
// variable that is not defined, or one that a space or the end of the input
// breaks off, is written back as it came in. Values are never scanned again.
//
// The input arrives in blocks of any size, and the output does not depend on
// where they split it. The only thing held between blocks is the name being
// collected, and only while it could still be some variable's name: a longer
// one is passed on as its own write-back, so memory stays bounded whatever
// the input.
#ifndef PCTSWAP_EXPANDER_H
#define PCTSWAP_EXPANDER_H

#include "byte_sink.h"
#include "environment.h"

#include <string>

namespace pctswap {

class Expander : public ByteSink {
public:
  Expander(Environment &environment, ByteSink &out);

  void write(std::string_view bytes) override;

  // Ends the input: writes back a reference left open.
  void finish();

private:
  const char *copy(const char *p, const char *end);
  const char *expand_in_place(const char *p, const char *end);
  const char *collect(const char *p, const char *end);
  void add_to_name(std::string_view bytes);
  void close_reference();
  void break_off_reference();
  void write_back_name();
  void reset();

  Environment &environment_;
  ByteSink &out_;
  bool collecting_ = false;
  // The name outgrew every variable's, so its write-back, the percent sign and
  // the name so far, has been passed on already and name_ is empty.
  bool name_passed_on_ = false;
  std::string name_;
};

} // namespace pctswap

#endif
