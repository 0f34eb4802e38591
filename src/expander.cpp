// The scanner has two states. Copying, it hands runs of input to the output
// up to the next percent sign. Collecting, it gathers name bytes up to the
// percent sign that closes the reference; a space breaks the reference off,
// and a NUL byte is skipped. Most references begin and end within one
// 64-byte window of a block and hold no CR or NUL: they are settled right
// where they lie, from the window's masks (window.h), with the text between
// them. Only the others have their names gathered, in text mode's
// translation.
#include "expander.h"

#include "byte_scan.h"

#include <cassert>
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
  // References are settled where they lie, a window at a time; any other
  // is collected.
  auto settle = [this](const char *percent, const char *limit) {
    return settle_window(percent, limit);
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

// percent is a percent sign that stops text passing through. From there the
// input is read a window at a time, sorted into masks, and each reference
// that closes within its window is settled from them, with the text around
// it, for as long as the windows hold references, as templates do. Returns
// where the input goes on: at the first window without a percent sign or a
// Ctrl-Z, or at the percent sign of a reference that goes on past its
// window, or at a Ctrl-Z; or null to leave the reference at percent to be
// gathered. This and the steps it takes for a reference are made part of
// feed's loop, as a call costs about as much as their work.
PCTSWAP_ALWAYS_INLINE const char *Expander::settle_window(const char *percent,
                                                          const char *end) {
  char *out, *out_limit;
  auto reserve = [&] {
    out = out_.reserve(kWindowOutput);
    out_limit = out + kWindowOutput;
  };
  const char *p = percent;
  for (;;) {
    Window window = classify(p, end, p != percent && p[-1] == '\r');
    if (window.stops == 0)
      return p;
    reserve();
    std::size_t written = 0; // the window's bytes before this one are out
    for (std::uint64_t stops = window.stops; stops != 0;) {
      std::size_t at = lowest_bit(stops);
      out = put_text(out, out_limit, p + written, at - written,
                     window.bare_lfs >> written, end);
      written = at;
      if (p[at] == kCtrlZ) {
        out_.commit(out);
        return p + at;
      }
      // A percent sign. Its name ends at the next byte that may end one;
      // the names that hold no such byte, which are all that variables have
      // but for a few, need no search.
      std::uint64_t ends = window.name_ends & bits_above(at);
      std::size_t name_end = lowest_bit_or(ends, 0);
      if (ends != 0 && p[name_end] == '%' &&
          name_end - at - 1 <= environment_.longest_name()) {
        out = put_reference(out, out_limit, range(p + at + 1, p + name_end),
                            '%', end);
        if (out == nullptr)
          reserve();
      } else if (ends != 0 && (p[name_end] == ' ' || p[name_end] == '%')) {
        // Broken off, or a name longer than any variable's: text as it
        // came, the percent signs too.
        out = put_text(out, out_limit, p + at, name_end + 1 - at, 0, end);
      } else if (p + at != percent) {
        out_.commit(out);
        return p + at; // the next window begins with it
      } else {         // a long name, or one with a byte to look at
        out_.commit(out);
        return settle_reference(p + 1, end);
      }
      written = name_end + 1;
      stops &= bits_above(name_end);
    }
    if (written < window.size)
      out = put_text(out, out_limit, p + written, window.size - written,
                     window.bare_lfs >> written, end);
    out_.commit(out);
    p += window.size;
    if (p == end)
      return p;
  }
}

// p follows the percent sign that opens a reference. One that ends in the
// same block, with nothing in its name for text mode to translate, is
// settled where it lies: returns where the input goes on, or null.
const char *Expander::settle_reference(const char *p, const char *end) {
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

// Writes at out, where there is room for an answer of the memory, what a
// whole reference leaves: the value if there is one, else the reference as
// it came in. Returns the end of what it wrote there; or, having written
// through out_ itself, as for a long value, null.
PCTSWAP_ALWAYS_INLINE char *
Expander::put_reference(char *out, const char *out_limit, std::string_view name,
                        char closer, const char *readable_end) {
  if (closer == '%' && !name.empty() && name.size() <= kLongestRemembered) {
    const Remembered &place = remembered(NameKey(name, readable_end));
    if (place.long_value.data() == nullptr) {
      assert(out + sizeof place.output <= out_limit);
      (void)out_limit;
      std::memcpy(out, place.output, sizeof place.output);
      return out + place.output_size;
    }
    out_.commit(out);
    out_.write(place.long_value);
    return nullptr;
  }
  out_.commit(out);
  if (closer == '%') {
    if (std::optional<std::string_view> value = environment_.find(name)) {
      out_.write(*value);
      return nullptr;
    }
  }
  out_.write('%');
  out_.write(name);
  out_.write(closer);
  return nullptr;
}

// The same, where the output is taken up to where it stands.
void Expander::end_reference(std::string_view name, char closer,
                             const char *readable_end) {
  char *out = out_.reserve(sizeof(Remembered::output));
  if (char *end = put_reference(out, out + sizeof(Remembered::output), name,
                                closer, readable_end))
    out_.commit(end);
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
    // The reference as it came in; its percent signs need no translation.
    *out++ = '%';
    out = translate_padded(name.text().data(), name.size, out, out_end - 1);
    *out++ = '%';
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
  // Most names fill no more than the first two words.
  const unsigned char *keep = kFirstBytes + kLongestRemembered - name.size();
  std::uint64_t mask[2];
  std::memcpy(words, name.data(), 16);
  std::memcpy(mask, keep, 16);
  words[0] &= mask[0];
  words[1] &= mask[1];
  if (name.size() > 16) {
    std::memcpy(words + 2, name.data() + 16, 16);
    std::memcpy(mask, keep + 16, 16);
    words[2] &= mask[0];
    words[3] &= mask[1];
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
