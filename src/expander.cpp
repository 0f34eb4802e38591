// The scanner has two states. Copying, it passes runs of bytes on whole up to
// the next percent sign. Collecting, it gathers name bytes up to the percent
// sign that closes the reference; a space breaks the reference off, and a NUL
// byte is skipped. Most references begin and end within one piece of input
// and are handled where they lie; only one that spans pieces has its name
// gathered.
#include "expander.h"

#include "byte_scan.h"

#include <cstring>

namespace pctswap {
namespace {

// The first byte that ends or interrupts a name.
const char *find_name_end(const char *p, const char *end) {
  return find_first_of<'%', ' ', '\0'>(p, end);
}

} // namespace

Expander::Expander(Environment &environment, ByteSink &out)
    : environment_(environment), out_(out) {}

void Expander::write(std::string_view bytes) {
  const char *p = bytes.data();
  const char *end = p + bytes.size();
  while (p != end) {
    if (collecting_) {
      p = collect(p, end);
      continue;
    }
    p = copy(p, end);
    if (collecting_ && p != end)
      p = expand_in_place(p, end);
  }
}

// p follows the percent sign that opened a reference in this same piece. A
// reference that also ends in it, without a NUL byte, is looked up and
// written back right where it lies, without gathering its name; any other is
// left to collect().
const char *Expander::expand_in_place(const char *p, const char *end) {
  const char *stop = find_name_end(p, end);
  if (stop == end || *stop == '\0')
    return p;
  if (*stop == '%') {
    std::optional<std::string_view> value = environment_.find(
        std::string_view(p, static_cast<std::size_t>(stop - p)));
    if (value) {
      out_.write(*value);
      collecting_ = false;
      return stop + 1;
    }
  }
  // Written back as it came in, with the percent sign or space that ended it.
  out_.write(std::string_view(p - 1, static_cast<std::size_t>(stop - p) + 2));
  collecting_ = false;
  return stop + 1;
}

void Expander::finish() {
  if (collecting_)
    write_back_name();
  reset();
}

const char *Expander::copy(const char *p, const char *end) {
  const void *percent = std::memchr(p, '%', static_cast<std::size_t>(end - p));
  if (percent == nullptr) {
    out_.write(std::string_view(p, static_cast<std::size_t>(end - p)));
    return end;
  }
  const char *stop = static_cast<const char *>(percent);
  out_.write(std::string_view(p, static_cast<std::size_t>(stop - p)));
  collecting_ = true;
  return stop + 1;
}

const char *Expander::collect(const char *p, const char *end) {
  const char *stop = find_name_end(p, end);
  add_to_name(std::string_view(p, static_cast<std::size_t>(stop - p)));
  if (stop == end)
    return end;
  if (*stop == '%')
    close_reference();
  else if (*stop == ' ')
    break_off_reference();
  return stop + 1;
}

void Expander::add_to_name(std::string_view bytes) {
  if (name_.size() + bytes.size() > environment_.longest_name())
    write_back_name();
  if (name_passed_on_)
    out_.write(bytes);
  else
    name_.append(bytes);
}

void Expander::close_reference() {
  std::optional<std::string_view> value;
  if (!name_passed_on_)
    value = environment_.find(name_);
  if (value) {
    out_.write(*value);
  } else {
    write_back_name();
    out_.write("%");
  }
  reset();
}

void Expander::break_off_reference() {
  write_back_name();
  out_.write(" ");
  reset();
}

void Expander::write_back_name() {
  if (name_passed_on_)
    return;
  out_.write("%");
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
