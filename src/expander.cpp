// The scanner has two states. Copying, it hands runs of input to the output
// up to the next percent sign. Collecting, it gathers name bytes up to the
// percent sign that closes the reference; a space breaks the reference off,
// and a NUL byte is skipped. Most references begin and end within one block,
// hold no CR or NUL, and are looked up right where they lie; only the others
// have their names gathered, in text mode's translation.
#include "expander.h"

#include "byte_scan.h"

namespace pctswap {
namespace {

std::string_view range(const char *begin, const char *end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The first byte that ends or interrupts a name, or that text mode
// translates.
const char *find_name_stop(const char *p, const char *end) {
  return find_first_of<'%', ' ', '\0', '\r', kCtrlZ>(p, end);
}

} // namespace

Expander::Expander(Environment &environment, TextOutput &out, bool device)
    : environment_(environment), out_(out), device_(device) {}

bool Expander::feed(std::string_view block) {
  const char *p = block.data();
  const char *end = p + block.size();
  while (p != end) {
    if (collecting_) {
      p = collect(p, end);
    } else {
      p = out_.pass_through<'%'>(p, end, after_cr_);
      if (p != end && *p == '%') {
        p = start_reference(p + 1, end);
        continue;
      }
    }
    if (p != end && *p == kCtrlZ)
      return input_goes_on_after(p, block, device_);
  }
  return true;
}

void Expander::finish() {
  if (collecting_) {
    if (after_cr_)
      add_to_name("\r");
    write_back_name();
  }
  after_cr_ = false;
  reset();
}

// p follows the percent sign that opens a reference. One that ends in the
// same block, with nothing in its name for text mode to translate, is
// settled where it lies; any other is left to collect().
const char *Expander::start_reference(const char *p, const char *end) {
  after_cr_ = false;
  const char *stop = find_name_stop(p, end);
  if (stop != end && (*stop == '%' || *stop == ' ')) {
    end_reference(range(p, stop), *stop);
    return stop + 1;
  }
  collecting_ = true;
  return p;
}

// Gathers name bytes up to the end of the block, a Ctrl-Z, or the end of the
// reference, and returns where it stopped.
const char *Expander::collect(const char *p, const char *end) {
  while (p != end) {
    if (after_cr_) {
      if (*p == kCtrlZ) // a device's block may be cut between CR and LF
        return p;
      after_cr_ = false;
      if (*p == '\n') { // the pair reaches the name as one LF
        add_to_name("\n");
        ++p;
        continue;
      }
      add_to_name("\r");
    }
    const char *stop = find_name_stop(p, end);
    add_to_name(range(p, stop));
    if (stop == end || *stop == kCtrlZ)
      return stop;
    if (*stop == '\r') {
      after_cr_ = true;
    } else if (*stop != '\0') {
      end_gathered_reference(*stop);
      return stop + 1;
    }
    p = stop + 1;
  }
  return end;
}

// The outcome of a whole reference, closed by a percent sign or broken off
// by a space: the value if there is one, else the reference as it came in.
void Expander::end_reference(std::string_view name, char closer) {
  if (closer == '%') {
    if (std::optional<std::string_view> value = environment_.find(name)) {
      out_.write(*value);
      return;
    }
  }
  out_.write('%');
  out_.write(name);
  out_.write(closer);
}

void Expander::end_gathered_reference(char closer) {
  if (name_passed_on_)
    out_.write(closer);
  else
    end_reference(name_, closer);
  reset();
}

void Expander::add_to_name(std::string_view bytes) {
  if (name_.size() + bytes.size() > environment_.longest_name())
    write_back_name();
  if (name_passed_on_)
    out_.write(bytes);
  else
    name_.append(bytes);
}

void Expander::write_back_name() {
  if (name_passed_on_)
    return;
  out_.write('%');
  out_.write(name_);
  name_.clear();
  name_passed_on_ = true;
}

void Expander::reset() {
  collecting_ = false;
  name_passed_on_ = false;
  name_.clear();
}

} // namespace pctswap
