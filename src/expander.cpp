// The scanner has two states. Copying, it passes text on up to the next
// percent sign. Collecting, it gathers name bytes up to the percent sign that
// closes the reference; a space breaks the reference off, and a NUL byte is
// skipped. Plain text is copied 16 bytes a step (scan/copy.h), with its CRs
// put in by text mode's one step (text_mode/line_ends.h). Most references
// end a few bytes after their percent sign, with nothing in their names for
// text mode to translate: those are settled right where they lie, their
// answers copied from the memory of answers into the output between the
// steps. Only the others have their names gathered, in text mode's
// translation.
#include "expander.h"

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
      longest_name_(environment.longest_name()), answers_(environment) {}

bool Expander::feed(std::string_view block) {
  const char *p = block.data();
  const char *end = p + block.size();
  while (p != end) {
    if (collecting_) {
      p = collect(p, end);
      if (p != end && *p == kCtrlZ)
        return input_goes_on_after(p, block, device_);
      continue;
    }
    Passed passed = pass_on(p, end);
    p = passed.at;
    switch (passed.stop) {
    case Passed::kEnd:
      return true;
    case Passed::kCtrlZ:
      return input_goes_on_after(p, block, device_);
    case Passed::kGather:
      collecting_ = true;
      after_cr_ = false;
      ++p;
      break;
    }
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

// How copy_text() settles a reference in reach of its percent sign.
struct Expander::InReach {
  static constexpr std::size_t kReads = kReferenceReads;
  static constexpr std::size_t kStores = kReferenceStores;
  Expander &expander;
  const char *out_limit;
  PCTSWAP_ALWAYS_INLINE bool operator()(const char *&p, char *&out,
                                        std::uint64_t name_ends) const {
    return expander.settle_in_reach(p, out, out_limit, name_ends);
  }
};

// Passes the input on from p: plain text is copied, and each reference that
// ends within reach of its percent sign is settled there, into the room
// that the output grants, one after another; the others are settled through
// the output where they end in the block. Made part of feed's loop, as a call
// costs about as much as the work for a reference.
PCTSWAP_ALWAYS_INLINE Expander::Passed Expander::pass_on(const char *p,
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
  for (;;) {
    TextOutput::Reservation room = out_.reserve(kPassRoom);
    Copied copied = copy_text(p, end, room.begin, room.limit, after_cr,
                              InReach{*this, room.limit});
    bool room_ran_short =
        room.limit - copied.out < std::ptrdiff_t(kReferenceStores);
    out_.commit(copied.out);
    p = copied.in;
    if (p == end || *p == kCtrlZ) {
      after_cr_ = after_cr;
      return {p, p == end ? Passed::kEnd : Passed::kCtrlZ};
    }
    // A reference that copy_text() left where the room sufficed is settled
    // through the output, or gathered.
    if (*p == '%' && !room_ran_short) {
      const char *next = settle_in_block(p + 1, end);
      if (next == nullptr) {
        after_cr_ = after_cr;
        return {p, Passed::kGather};
      }
      p = next;
      after_cr = false;
    }
  }
}

// p is a percent sign, with kReferenceReads bytes from it that may be read,
// and out has kReferenceStores bytes of room before out_limit; name_ends
// marks where the name after p may end, as copy_text() found it. Where the
// name ends there, closed by a percent sign or broken off by a space, and
// the reference's value is kept ready, or it leaves as it came, puts what it
// leaves at out and moves p and out past it. Returns false, having put
// nothing, where the reference is to be settled otherwise: a value too long
// to keep is written through the output.
PCTSWAP_ALWAYS_INLINE bool Expander::settle_in_reach(const char *&p, char *&out,
                                                     const char *out_limit,
                                                     std::uint64_t name_ends) {
  assert(*p == '%' && out + kReferenceStores <= out_limit);
  const char *name = p + 1;
  if (name_ends == 0)
    return false;
  std::size_t size = lowest_bit(name_ends);
  char closer = name[size];
  // Of the names that close, those from one byte to the longest variable's
  // are looked up.
  if (closer == '%' && size - 1 < longest_name_) {
    const Answers::Answer &answer = answers_.find(
        Answers::Key(range(name, name + size), p + kReferenceReads));
    if (answer.kept)
      out = answer.put(out, out_limit);
    else if (answer.value)
      return false;
    else // no variable has the name: it leaves as it came, and holds no LF
      out = copy_chunks(out, p, size + 2);
  } else if (closer == '%' || closer == ' ') {
    // No variable has the name, or the reference is broken off: it leaves as
    // it came, and holds no LF.
    out = copy_chunks(out, p, size + 2);
  } else {
    return false;
  }
  p = name + size + 1;
  return true;
}

// name follows the percent sign that opens a reference. One that ends in the
// same block, with nothing in its name for text mode to translate, is
// settled where it lies: returns where the input goes on, or null.
const char *Expander::settle_in_block(const char *name, const char *end) {
  const char *stop = find_name_stop(name, end);
  if (stop == end || (*stop != '%' && *stop != ' '))
    return nullptr;
  write_reference(range(name, stop), *stop, end);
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

// Writes through out_ what a whole reference leaves: the answer kept ready,
// else the variable's value, else the reference as it came in, with its
// closer. The name's bytes up to readable_end may be read.
void Expander::write_reference(std::string_view name, char closer,
                               const char *readable_end) {
  if (closer == '%' && !name.empty() && name.size() <= longest_name_) {
    std::optional<std::string_view> value;
    if (name.size() <= Answers::kLongestName) {
      const Answers::Answer &answer =
          answers_.find(Answers::Key(name, readable_end));
      if (answer.kept) {
        TextOutput::Reservation room = out_.reserve(Answers::Answer::kStores);
        out_.commit(answer.put(room.begin, room.limit));
        return;
      }
      value = answer.value;
    } else {
      value = environment_.find(name);
    }
    if (value) {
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
  if (name_.size() + bytes.size() > longest_name_)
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
