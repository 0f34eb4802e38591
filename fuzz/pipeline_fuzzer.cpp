// A libFuzzer target that runs the program's core, the expander writing
// through text output, as the program runs it, and aborts when what it
// writes differs from the reference model in tests/model.
//
// From its input the target takes, in order: a flags byte, the environment's
// entries, the sizes of the blocks that the reads deliver, and the byte
// stream itself, so that mutations of any of them stay meaningful. It runs in
// the C locale, the one the model's letter case follows.
#include "environment.h"
#include "expander.h"
#include "platform/platform.h"
#include "reference_model.h"
#include "text_mode/output.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Case {
  bool device = false;
  std::size_t buffer_size = 0;
  bool output_fails = false;
  std::size_t fail_at = 0; // the one write that fails, when output_fails
  std::vector<std::string> environment;
  std::vector<std::string> blocks;
};

std::string swap_case(std::string text) {
  for (char &c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Each entry is of one of four kinds, so that the environment often holds
// what the lookup must get right: hidden entries that begin with "=", case
// twins of an earlier name, and raw texts with any number of "=" in them.
// Names and values are free bytes, "=", "%" and LF included.
std::vector<std::string> take_environment(FuzzedDataProvider &data) {
  std::vector<std::string> environment;
  std::string last_name;
  int count = data.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < count; ++i) {
    int kind = data.ConsumeIntegralInRange<int>(0, 3);
    std::string name = data.ConsumeRandomLengthString(24);
    // Values long enough that some cannot be kept translated among the
    // scanner's recent answers.
    std::string value = data.ConsumeRandomLengthString(100);
    switch (kind) {
    case 0:
      environment.push_back(name + "=" + value);
      break;
    case 1:
      environment.push_back("=" + name + "=" + value);
      break;
    case 2:
      name = swap_case(last_name);
      environment.push_back(name + "=" + value);
      break;
    default:
      environment.push_back(name + value);
      break;
    }
    last_name = name;
  }
  return environment;
}

// The stream cut into blocks whose sizes repeat in a cycle; no block is
// empty, since an empty read is the end of the input.
std::vector<std::string> take_blocks(FuzzedDataProvider &data) {
  std::vector<std::size_t> sizes(data.ConsumeIntegralInRange<int>(1, 8));
  for (std::size_t &size : sizes)
    size = data.ConsumeIntegralInRange<std::size_t>(1, 200);
  std::string stream = data.ConsumeRemainingBytesAsString();
  std::vector<std::string> blocks;
  for (std::size_t at = 0, i = 0; at < stream.size(); at += sizes[i], ++i) {
    if (i == sizes.size())
      i = 0;
    blocks.push_back(stream.substr(at, sizes[i]));
  }
  return blocks;
}

Case take_case(const std::uint8_t *bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  Case c;
  std::uint8_t flags = data.ConsumeIntegral<std::uint8_t>();
  c.device = flags & 1;
  c.buffer_size =
      flags & 2 ? data.ConsumeIntegralInRange<std::size_t>(1, 32) : 128 * 1024;
  c.output_fails = flags & 4;
  if (c.output_fails)
    c.fail_at = data.ConsumeIntegralInRange<std::size_t>(0, 16);
  c.environment = take_environment(data);
  c.blocks = take_blocks(data);
  return c;
}

void print_bytes(const char *label, const std::string &bytes) {
  std::fprintf(stderr, "%s (%zu):", label, bytes.size());
  for (unsigned char byte : bytes)
    std::fprintf(stderr, " %02x", byte);
  std::fprintf(stderr, "\n");
}

[[noreturn]] void fail(const Case &c, const char *what,
                       const std::string &expected, const std::string &got) {
  std::fprintf(stderr, "%s; device %d, buffer %zu, fails %d at %zu\n", what,
               c.device, c.buffer_size, c.output_fails, c.fail_at);
  for (const std::string &entry : c.environment)
    print_bytes("entry", entry);
  for (const std::string &block : c.blocks)
    print_bytes("block", block);
  print_bytes("expected", expected);
  print_bytes("got", got);
  std::abort();
}

// Fails the write numbered fail_at, and only that one, so that a write
// attempted after the failure would show in the output.
class FailingOnce : public pctswap::RawOutput {
public:
  FailingOnce(bool fails, std::size_t fail_at)
      : fails_(fails), fail_at_(fail_at) {}
  int write_all(std::string_view bytes) override {
    if (fails_ && writes_++ == fail_at_)
      return EIO;
    text.append(bytes);
    return 0;
  }
  std::string text;

private:
  bool fails_;
  std::size_t fail_at_;
  std::size_t writes_ = 0;
};

bool is_prefix(const std::string &prefix, const std::string &text) {
  return prefix.size() <= text.size() &&
         text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes,
                                      std::size_t size) {
  Case c = take_case(bytes, size);

  std::vector<std::string_view> entries(c.environment.begin(),
                                        c.environment.end());
  pctswap::Environment environment(entries, pctswap::platform::fold_case);
  FailingOnce raw(c.output_fails, c.fail_at);
  pctswap::TextOutput out(raw, c.buffer_size);
  pctswap::Expander expander(environment, out, c.device);
  for (const std::string &block : c.blocks)
    if (!expander.feed(block) || out.error() != 0)
      break;
  expander.finish();
  int error = out.flush();

  std::string expected =
      pctswap_model::expected_output(c.environment, c.blocks, c.device);
  std::string got = raw.text;
  if (error == 0 && got != expected)
    fail(c, "output differs from the model", expected, got);
  if (error != 0 && (error != EIO || !c.output_fails))
    fail(c, "an error no write returned", expected, got);
  if (error != 0 && !is_prefix(got, expected))
    fail(c, "output is not a prefix of the model's", expected, got);
  return 0;
}
