// Both directions scan for the few bytes that matter with memchr and move
// whole runs of ordinary bytes at once.
#include "text_mode.h"

#include <cstring>

namespace pctswap {
namespace {

const char *find_byte(const char *p, const char *end, char byte) {
  const void *found = std::memchr(p, byte, static_cast<std::size_t>(end - p));
  return found != nullptr ? static_cast<const char *>(found) : end;
}

std::string_view range(const char *begin, const char *end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

} // namespace

TextInput::TextInput(ByteSink &next, bool device)
    : next_(next), device_(device) {}

bool TextInput::feed(std::string_view block) {
  const char *p = block.data();
  const char *end = find_byte(p, p + block.size(), kCtrlZ);
  bool ended = end != p + block.size() && (!device_ || end == p);

  if (cr_held_ && p != end) {
    cr_held_ = false;
    if (*p != '\n')
      next_.write("\r");
  }
  while (p != end) {
    const char *cr = find_byte(p, end, '\r');
    if (cr == end) {
      next_.write(range(p, end));
      break;
    }
    if (cr + 1 == end) {
      next_.write(range(p, cr));
      cr_held_ = true;
      break;
    }
    // A CR before LF is dropped; any other CR goes on with its run.
    next_.write(range(p, cr[1] == '\n' ? cr : cr + 1));
    p = cr + 1;
  }
  return !ended;
}

void TextInput::finish() {
  if (cr_held_)
    next_.write("\r");
  cr_held_ = false;
}

TextOutput::TextOutput(RawOutput &raw, std::size_t buffer_size)
    : raw_(raw), buffer_(new char[buffer_size]), capacity_(buffer_size) {}

void TextOutput::write(std::string_view bytes) {
  const char *p = bytes.data();
  const char *end = p + bytes.size();
  while (p != end) {
    const char *lf = find_byte(p, end, '\n');
    append(p, static_cast<std::size_t>(lf - p));
    if (lf == end)
      break;
    append("\r\n", 2);
    p = lf + 1;
  }
}

int TextOutput::flush() {
  if (error_ == 0 && used_ != 0)
    error_ = raw_.write_all(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return error_;
}

void TextOutput::append(const char *bytes, std::size_t size) {
  while (error_ == 0 && size > capacity_ - used_) {
    std::size_t room = capacity_ - used_;
    std::memcpy(buffer_.get() + used_, bytes, room);
    used_ = capacity_;
    bytes += room;
    size -= room;
    flush();
  }
  if (error_ != 0)
    return;
  std::memcpy(buffer_.get() + used_, bytes, size);
  used_ += size;
}

} // namespace pctswap
