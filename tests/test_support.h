// An output that keeps what reaches it, for checking the core in-process,
// and the check of one lookup in an environment of the test's own.
#ifndef PCTSWAP_TEST_SUPPORT_H
#define PCTSWAP_TEST_SUPPORT_H

#include "byte_sink.h"
#include "environment.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pctswap::testing {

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

// A name looked up among entries with the platform's rules of letter case,
// and the value it should find, if any.
struct Lookup {
  std::vector<std::string_view> entries;
  std::string name;
  std::optional<std::string> value;
};

inline void check(const Lookup &lookup) {
  Environment environment(lookup.entries, platform::fold_case);
  std::optional<std::string_view> found = environment.find(lookup.name);
  std::optional<std::string> value;
  if (found)
    value = std::string(*found);
  EXPECT_EQ(value, lookup.value) << "name: " << lookup.name;
}

} // namespace pctswap::testing

#endif
