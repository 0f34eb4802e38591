#include "text_mode/output.h"

#include "text_mode/line_ends.h"

#include <algorithm>
#include <cstring>

namespace pctswap {

TextOutput::TextOutput(RawOutput &raw, std::size_t buffer_size)
    : raw_(raw), buffer_(new char[buffer_size + kLargestReserve]),
      capacity_(buffer_size) {}

// A piece at a time, each translated into the room past what is gathered,
// which the room kept past the buffer's size ensures; then every whole
// buffer's worth goes out, so that every write but the last is a whole
// buffer.
void TextOutput::write(std::string_view text) {
  assert(!reserved());
  constexpr std::size_t kLargestPiece = (kLargestReserve - kOverstore) / 2;
  char *start = buffer_.get();
  const char *text_end = text.data() + text.size();
  while (!text.empty() && error_ == 0) {
    std::size_t size = std::min(text.size(), kLargestPiece);
    char *end = translate(text.substr(0, size), text_end, start + used_,
                          start + capacity_ + kLargestReserve);
    used_ = static_cast<std::size_t>(end - start);
    text.remove_prefix(size);
    write_whole_buffers();
  }
}

void TextOutput::write_unchanged(std::string_view text) {
  assert(!reserved());
  if (used_ == 0 && text.size() >= kDirectWrite) {
    if (error_ == 0)
      error_ = raw_.write_all(text);
    return;
  }
  while (!text.empty() && error_ == 0) {
    std::size_t size =
        std::min(text.size(), capacity_ + kLargestReserve - used_);
    std::memcpy(buffer_.get() + used_, text.data(), size);
    used_ += size;
    text.remove_prefix(size);
    write_whole_buffers();
  }
}

int TextOutput::flush() {
  if (error_ == 0 && used_ != 0)
    error_ = raw_.write_all(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return error_;
}

// Writes out every whole buffer's worth that is gathered and keeps the rest,
// less than a buffer, at the buffer's start.
void TextOutput::write_whole_buffers() {
  std::size_t whole = used_ - used_ % capacity_;
  for (std::size_t at = 0; at < whole && error_ == 0; at += capacity_)
    error_ = raw_.write_all(std::string_view(buffer_.get() + at, capacity_));
  if (error_ != 0) {
    used_ = 0;
    return;
  }
  std::memmove(buffer_.get(), buffer_.get() + whole, used_ - whole);
  used_ -= whole;
}

} // namespace pctswap
