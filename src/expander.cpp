// The scanner has two states. Copying, it hands runs of input to the output
// up to the next percent sign. Collecting, it gathers name bytes up to the
// percent sign that closes the reference; a space breaks the reference off,
// and a NUL byte is skipped. Most references begin and end within one block,
// hold no CR or NUL, and are looked up right where they lie; only the others
// have their names gathered, in text mode's translation.
#include "expander.h"

#include "byte_scan.h"

#include <cstring>

namespace pctswap {
namespace {

std::string_view range(const char *begin, const char *end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The first byte that ends or interrupts a name, or that text mode
// translates.
PCTSWAP_ALWAYS_INLINE const char *find_name_stop(const char *p,
                                                 const char *end) {
  return find_first_of<'%', ' ', '\0', '\r', kCtrlZ>(p, end);
}

} // namespace

Expander::Expander(Environment &environment, TextOutput &out, bool device)
    : environment_(environment), out_(out), device_(device) {}

bool Expander::feed(std::string_view block) {
  const char *p = block.data();
  const char *end = p + block.size();
  // A reference settled where it lies; any other is collected.
  auto settle = [this](const char *percent, const char *limit) {
    return settle_reference(percent + 1, limit);
  };
  while (p != end) {
    if (collecting_) {
      p = collect(p, end);
    } else {
      p = out_.pass_through<'%'>(p, end, after_cr_, settle);
      if (p != end && *p == '%') {
        collecting_ = true;
        after_cr_ = false;
        ++p;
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
// settled where it lies: returns where the input goes on, or null. This and
// the two steps it takes for a short name are made part of feed's loop, as
// a call costs about as much as their work.
PCTSWAP_ALWAYS_INLINE const char *Expander::settle_reference(const char *p,
                                                             const char *end) {
  const char *stop = find_name_stop(p, end);
  if (stop == end || (*stop != '%' && *stop != ' '))
    return nullptr;
  end_reference(range(p, stop), *stop, end);
  return stop + 1;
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
PCTSWAP_ALWAYS_INLINE void Expander::end_reference(std::string_view name,
                                                   char closer,
                                                   const char *readable_end) {
  if (closer == '%' && !name.empty() && name.size() <= kLongestRemembered) {
    const Remembered &place = remembered(NameKey(name, readable_end));
    if (place.long_value.data() != nullptr)
      out_.write(place.long_value);
    else
      out_.write_translated(place.output, place.output_size);
    return;
  }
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

PCTSWAP_ALWAYS_INLINE const Expander::Remembered &
Expander::remembered(const NameKey &name) {
  // Of the first 16 bytes and the size only: longer names that begin alike
  // meet in one pair of places, where they are told apart in full. The two
  // products are independent, which keeps the place ready soon.
  std::uint64_t hash = (name.words[0] ^ name.size) * 0x9E3779B97F4A7C15ull +
                       name.words[1] * 0xC2B2AE3D27D4EB4Full;
  if (remembered_ == nullptr)
    remembered_.reset(new Remembered[kPlaces]);
  Remembered *places = &remembered_[(hash >> 56) % kPlaces & ~std::size_t(1)];
  Remembered *place = places[0].name == name   ? &places[0]
                      : places[1].name == name ? &places[1]
                                               : nullptr;
  if (place == nullptr) {
    place =
        places[0].last_used <= places[1].last_used ? &places[0] : &places[1];
    remember(*place, name);
  }
  place->last_used = ++clock_;
  return *place;
}

void Expander::remember(Remembered &place, const NameKey &name) {
  place.name = name;
  place.long_value = std::string_view();
  char *out = place.output;
  const char *out_end = out + sizeof place.output;
  if (std::optional<std::string_view> value = environment_.find(name.text())) {
    out = translate(*value, out, out_end);
    if (out == nullptr) {
      place.long_value = *value;
      return;
    }
  } else {
    out = translate(name.text(), translate("%", out, out_end), out_end);
    out = translate("%", out, out_end);
  }
  place.output_size = static_cast<std::uint32_t>(out - place.output);
}

// A name read whole where the bytes past it may be read too, as they may in
// the middle of a block, and then cleared past its end: fixed-size steps
// cost less than ones of a varying size.
Expander::NameKey::NameKey(std::string_view name, const char *readable_end)
    : size(static_cast<std::uint32_t>(name.size())) {
  if (readable_end - name.data() < std::ptrdiff_t(kLongestRemembered)) {
    std::memcpy(words, name.data(), name.size());
    return;
  }
  // kLongestRemembered bytes of 0xFF, then as many of zero.
  static const unsigned char kFirstBytes[2 * kLongestRemembered] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const unsigned char *keep = kFirstBytes + kLongestRemembered - name.size();
  for (std::size_t i = 0; i < kLongestRemembered / 8; ++i) {
    std::uint64_t word, mask;
    std::memcpy(&word, name.data() + 8 * i, 8);
    std::memcpy(&mask, keep + 8 * i, 8);
    words[i] = word & mask;
  }
}

void Expander::end_gathered_reference(char closer) {
  if (name_passed_on_)
    out_.write(closer);
  else
    end_reference(name_, closer, name_.data() + name_.size());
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
