// Sinks that keep what reaches them, for checking the stages in-process.
#ifndef PCTSWAP_TEST_SUPPORT_H
#define PCTSWAP_TEST_SUPPORT_H

#include "byte_sink.h"

#include <string>
#include <vector>

namespace pctswap::testing {

class StringSink : public ByteSink {
public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// Keeps each write; fails with error from the write numbered fail_at on.
class RecordingOutput : public RawOutput {
public:
  explicit RecordingOutput(int error = 0, std::size_t fail_at = 0)
      : error_(error), fail_at_(fail_at) {}
  int write_all(std::string_view bytes) override {
    if (error_ != 0 && writes.size() >= fail_at_)
      return error_;
    writes.emplace_back(bytes);
    return 0;
  }
  std::string text() const {
    std::string all;
    for (const std::string &write : writes)
      all += write;
    return all;
  }
  std::vector<std::string> writes;

private:
  int error_;
  std::size_t fail_at_;
};

} // namespace pctswap::testing

#endif
