// The scanner has two states. Copying, it passes text on up to the next
// percent sign. Collecting, it gathers name bytes up to the percent sign that
// closes the reference; a space breaks the reference off, and a NUL byte is
// skipped. Plain text is copied 16 bytes a step (scan/copy.h), with its CRs
// put in by text mode's one step (text_mode/line_ends.h). From a percent
// sign on, the input is read a window of 64 bytes at a time, sorted into bit
// masks (scan/window.h), and most references, which begin and end within one
// window and hold no CR or NUL, are settled right where they lie. Only the
// others have their names gathered, in text mode's translation.
#include "expander.h"

#include "scan/find.h"
#include "simd/bits.h"

#include <cassert>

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
    : environment_(environment), out_(out), device_(device),
      answers_(environment) {}

bool Expander::feed(std::string_view block) {
  const char *p = block.data();
  const char *end = p + block.size();
  while (p != end) {
    if (collecting_) {
      p = collect(p, end);
    } else {
      p = pass(p, end);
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

// Passes the input on from p, and returns where it stopped: at end, or at a
// Ctrl-Z or the percent sign of a reference left to be gathered. Plain text
// is copied, or measured and written as it lies where it may run long; from
// a percent sign on, the input goes a window at a time for as long as the
// windows hold references, as templates do. Made part of feed's loop, as a
// call costs about as much as the work for a reference.
PCTSWAP_ALWAYS_INLINE const char *Expander::pass(const char *p,
                                                 const char *end) {
  bool after_cr = after_cr_;
  // With nothing gathered, as at the start of each block of a file of CR LF
  // lines, a long run would go out in one write from where it lies: measure
  // one before copying anything.
  if (out_.empty()) {
    const char *run_end = find_run_end(p, end, after_cr);
    if (run_end != p) {
      out_.write_unchanged(range(p, run_end));
      p = run_end;
      after_cr = p[-1] == '\r';
    }
  }
  while (p != end) {
    TextOutput::Reservation room = out_.reserve(kCopyRoom);
    Copied copied = copy_text(p, end, room.begin, room.limit, after_cr);
    out_.commit(copied.out);
    p = copied.in;
    if (p == end || *p == kCtrlZ)
      break;
    if (*p != '%')
      continue; // the copy stopped short of a stop
    const char *next = settle_windows(p, end);
    if (next == p)
      break;
    p = next;
    after_cr = p[-1] == '\r';
  }
  after_cr_ = after_cr;
  return p;
}

// From percent, a percent sign, the input is read a window at a time, for as
// long as the windows hold stops. Returns where the input goes on: at the
// first window without a stop; or where a Ctrl-Z or a reference to be
// gathered begins a window, which is percent itself where its reference is
// to be gathered.
PCTSWAP_ALWAYS_INLINE const char *Expander::settle_windows(const char *percent,
                                                           const char *end) {
  const char *p = percent;
  while (p != end) {
    Window window = classify(p, end, p != percent && p[-1] == '\r');
    if (window.stops == 0)
      break;
    const char *next = settle_window(p, end, window);
    if (next == p)
      break;
    p = next;
  }
  return p;
}

// Writes the window at p: its text with a CR put before each LF that no CR
// precedes, and each reference that closes within it settled from its masks,
// the answer stored in its place. Returns where the input goes on: past the
// window, or at a percent sign whose name goes on past it, where the next
// window begins; or p itself, where a Ctrl-Z or a reference to be gathered
// begins.
//
// The window's text is put out whole first, every CR in place, into text;
// then the pieces between references are copied from there in steps of one
// size, and the answers put between them. A reference to no variable, which
// leaves as it came, stays in the text and costs no cut. A name holds no LF,
// so a reference is as long in text as in the input, and its place in text
// is its place in the window and the CRs put before it.
PCTSWAP_ALWAYS_INLINE const char *
Expander::settle_window(const char *p, const char *end, const Window &window) {
  char text[kWindowText];
  const char *text_end =
      put_text(text, text + sizeof text, p, window.size, window.bare_lfs, end);
  auto in_text = [&](std::size_t i) -> const char * {
    return text + i + count_bits(window.bare_lfs & bits_below(i));
  };
  TextOutput::Reservation room = out_.reserve(kWindowOutput);
  char *out = room.begin;
  const char *out_limit = room.limit;
  (void)out_limit;
  const char *copied = text; // the text before this is out
  auto put_text_up_to = [&](const char *to) {
    assert(out + (to - copied) + kChunkOverstore <= out_limit);
    out = copy_chunks(out, copied, static_cast<std::size_t>(to - copied));
  };
  for (std::uint64_t stops = window.stops; stops != 0;) {
    std::size_t at = lowest_bit(stops);
    if (p[at] == kCtrlZ) {
      put_text_up_to(in_text(at));
      out_.commit(out);
      return p + at;
    }
    // A percent sign. Its name ends at the next byte that may end one;
    // the names that hold no such byte, which are all that variables have
    // but for a few, need no search.
    std::uint64_t ends = window.name_ends & bits_above(at);
    std::size_t name_end = lowest_bit_or(ends, 0);
    if (ends == 0 || (p[name_end] != '%' && p[name_end] != ' ')) {
      // A name that goes on past the window, or holds a byte to look at.
      put_text_up_to(in_text(at));
      out_.commit(out);
      if (at != 0)
        return p + at;
      const char *next = settle_reference(p + 1, end);
      return next != nullptr ? next : p;
    }
    stops &= bits_above(name_end);
    std::string_view name = range(p + at + 1, p + name_end);
    if (p[name_end] == ' ' || name.size() > environment_.longest_name())
      continue; // broken off, or a name longer than any variable's: text
    const Answers::Answer *answer = answer_for(name, end);
    std::optional<std::string_view> value = value_of(name, answer);
    if (!value)
      continue; // no such variable: the reference stays in the text as it is
    const char *reference = in_text(at);
    put_text_up_to(reference);
    copied = reference + (name_end + 1 - at);
    if (answer != nullptr && answer->kept) {
      assert(out + sizeof answer->output <= out_limit);
      out = answer->put(out);
    } else {
      out_.commit(out);
      out_.write(*value);
      room = out_.reserve(kWindowOutput);
      out = room.begin;
      out_limit = room.limit;
    }
  }
  put_text_up_to(text_end);
  out_.commit(out);
  return p + window.size;
}

// The memory's answer for a reference to name, or null for a name too long
// for it to keep. The name's bytes up to readable_end may be read.
PCTSWAP_ALWAYS_INLINE const Answers::Answer *
Expander::answer_for(std::string_view name, const char *readable_end) {
  if (name.empty() || name.size() > Answers::kLongestName)
    return nullptr;
  return &answers_.find(Answers::Key(name, readable_end));
}

// The value of the variable name, as the memory's answer for it tells where
// there is one.
PCTSWAP_ALWAYS_INLINE std::optional<std::string_view>
Expander::value_of(std::string_view name, const Answers::Answer *answer) {
  return answer != nullptr ? answer->value : environment_.find(name);
}

// p follows the percent sign that opens a reference. One that ends in the
// same block, with nothing in its name for text mode to translate, is
// settled where it lies: returns where the input goes on, or null.
const char *Expander::settle_reference(const char *p, const char *end) {
  const char *stop = find_name_stop(p, end);
  if (stop == end || (*stop != '%' && *stop != ' '))
    return nullptr;
  write_reference(range(p, stop), *stop, end);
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

// Writes through out_ what a whole reference leaves: the value if there is
// one, else the reference as it came in, with its closer. The name's bytes up
// to readable_end may be read.
void Expander::write_reference(std::string_view name, char closer,
                               const char *readable_end) {
  if (closer == '%') {
    const Answers::Answer *answer = answer_for(name, readable_end);
    if (answer != nullptr && answer->kept) {
      out_.commit(answer->put(out_.reserve(sizeof answer->output).begin));
      return;
    }
    if (std::optional<std::string_view> value = value_of(name, answer)) {
      out_.write(*value);
      return;
    }
  }
  out_.write("%");
  out_.write(name);
  out_.write(std::string_view(&closer, 1));
}

void Expander::end_gathered_reference(char closer) {
  if (name_passed_on_)
    out_.write(std::string_view(&closer, 1));
  else
    write_reference(name_, closer, name_.data() + name_.size());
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
