// The three stages joined as the program joins them, fed the same input in
// every two-piece split and one byte at a time: the output must not change.
#include "environment.h"
#include "expander.h"
#include "platform/platform.h"
#include "test_support.h"
#include "text_mode.h"

#include <gtest/gtest.h>

namespace pctswap {
namespace {

const std::vector<std::string_view> kEntries = {"A=1", "NL=x\ny", "CR=\r",
                                                "EMPTY="};

std::string run(const std::vector<std::string> &blocks) {
  Environment environment(kEntries, platform::fold_case);
  testing::RecordingOutput raw;
  TextOutput out(raw, 7);
  Expander expander(environment, out);
  TextInput input(expander, false);
  for (const std::string &block : blocks)
    if (!input.feed(block))
      break;
  input.finish();
  expander.finish();
  out.flush();
  return raw.text();
}

TEST(PipelineTest, WholeInputExpandsAsExpected) {
  EXPECT_EQ(run({"a=%A%\r\n%nl%|%Cr%|%EMPTY%\r\n%A\r\nB%\r\n%A\x1a%A%"}),
            "a=1\r\nx\r\ny|\r|\r\n%A\r\nB%\r\n%A");
}

TEST(PipelineTest, OutputDoesNotDependOnBlockSplits) {
  const std::string inputs[] = {
      "a=%A%\r\n%nl%|%Cr%|%EMPTY%\r\n%A\r\nB%\r\n%A\x1a%A%",
      "%A\r%\r\r\n%%\r\n\r",
      "x%A y %A%\r\n\r\n%a%%A%%",
      "line\r\nline\r\n%A%\x1a\r\n",
  };
  for (const std::string &input : inputs) {
    std::string expected = run({input});
    for (std::size_t split = 0; split <= input.size(); ++split)
      EXPECT_EQ(run({input.substr(0, split), input.substr(split)}), expected)
          << "split at " << split;
    std::vector<std::string> bytes;
    for (char byte : input)
      bytes.emplace_back(1, byte);
    EXPECT_EQ(run(bytes), expected);
  }
}

} // namespace
} // namespace pctswap
