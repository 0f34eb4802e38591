// Reads past an end show only where the end is the end of readable memory:
// elsewhere the bytes past it are there to be read, on one CPU or another,
// and a test passes over the fault. Here each text ends right before a page
// that cannot be read, for every length around the kernels' steps: the
// kernels on their own, each of which must give what it gives where more
// may be read, and the whole core, its input blocks and the environment's
// values alike.
#include "answers.h"
#include "expander.h"
#include "platform/platform.h"
#include "reference_model.h"
#include "scan/copy.h"
#include "scan/find.h"
#include "test_support.h"
#include "text_mode/line_ends.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pctswap {
namespace {

using testing::GuardedText;

// What a kernel gives for the size bytes at p, where nothing past them may
// be read, written out so that two results compare as text.
using Result = std::function<std::string(const char *p, std::size_t size)>;

struct Kernel {
  const char *name;
  Result result;
};

std::string offset_of(const char *found, const char *p) {
  return std::to_string(found - p);
}

const Kernel kKernels[] = {
    {"first of the bytes that stop a name",
     [](const char *p, std::size_t size) {
       return offset_of(
           find_first_of<'%', ' ', '\0', '\r', kCtrlZ>(p, p + size), p);
     }},
    {"where a name may end",
     [](const char *p, std::size_t size) {
       if (size < kNameWindow)
         return std::string("reads a whole window");
       return std::to_string(name_ends_in(p + size - kNameWindow));
     }},
    {"end of a run that leaves unchanged",
     [](const char *p, std::size_t size) {
       return offset_of(find_run_end(p, p + size, false), p);
     }},
    {"plain text up to a stop",
     [](const char *p, std::size_t size) {
       std::string out(2 * size + kCopyRoom, '\0');
       bool after_cr = false;
       Copied copied =
           copy_text(p, p + size, out.data(), out.data() + out.size(), after_cr,
                     testing::SettleNone{});
       out.resize(static_cast<std::size_t>(copied.out - out.data()));
       return offset_of(copied.in, p) + " " + out;
     }},
    {"text with a CR before each LF",
     [](const char *p, std::size_t size) {
       std::size_t kept = std::min<std::size_t>(size, 64);
       std::string out(2 * kept + kOverstore, '\0');
       char *end = put_text(out.data(), out.data() + out.size(), p, kept,
                            lfs_among(p, kept, p + size), p + size);
       out.resize(static_cast<std::size_t>(end - out.data()));
       return out;
     }},
    {"the program's own text translated",
     [](const char *p, std::size_t size) {
       std::string out(2 * size + kOverstore, '\0');
       char *end = translate(std::string_view(p, size), p + size, out.data(),
                             out.data() + out.size());
       out.resize(static_cast<std::size_t>(end - out.data()));
       return out;
     }},
    {"a name's key in the memory of answers",
     [](const char *p, std::size_t size) {
       std::size_t kept = std::min(size, Answers::kLongestName);
       return std::string(
           Answers::Key(std::string_view(p, kept), p + size).text());
     }},
};

// Every length to past two windows, and texts of each over the bytes that
// matter, and without the LFs or stops that end many steps early, ended by
// the guard page and, for comparison, by readable bytes.
TEST(GuardPageTest, KernelsReadNothingPastTheirEnd) {
  const std::string texts[] = {
      testing::random_text(300, "%\n\r\x1a \tab\n\nA%%", 31),
      testing::random_text(300, "ab\rc", 32),
      testing::random_text(300, "abcdefgh%", 33)};
  for (std::size_t size = 0; size <= 200; ++size) {
    for (const std::string &text : texts) {
      std::string bytes = text.substr(300 - size);
      GuardedText guarded(bytes);
      std::string padded = bytes + std::string(64, 'p');
      for (const Kernel &kernel : kKernels)
        ASSERT_EQ(kernel.result(guarded.bytes().data(), size),
                  kernel.result(padded.data(), size))
            << kernel.name << ", size " << size << ", text " << &text - texts;
    }
  }
}

// The core as the program runs it, on blocks of every length that end at a
// guard page, in an environment whose values each end at one too: values
// of every length with LFs among them, looked up and translated, names of
// either case, and references left open at a block's end.
TEST(GuardPageTest, TheCoreReadsNothingPastABlockOrAValue) {
  const std::string pieces[] = {"%A%",  "%a%",     "x",  "\n", "\r\n",
                                "%",    " ",       "yz", "\r", "%LONGER_NAME%",
                                "%A% ", "%unset%", "\t"};
  testing::Random random(5);
  std::string template_text;
  while (template_text.size() < 200)
    template_text += pieces[random.below(std::size(pieces))];
  // Values with LFs, and without, which go another way.
  const std::string value_texts[] = {testing::random_text(130, "vw\n", 9),
                                     testing::random_text(130, "vw", 10)};
  for (std::size_t value_size = 0; value_size <= 130; ++value_size) {
    const std::string &value_text = value_texts[value_size % 2];
    std::vector<std::string> environment = {
        "A=" + value_text.substr(0, value_size),
        "LONGER_NAME=" + value_text.substr(value_size / 2)};
    std::vector<std::unique_ptr<GuardedText>> guarded_entries;
    std::vector<std::string_view> entries;
    for (const std::string &entry : environment) {
      guarded_entries.push_back(std::make_unique<GuardedText>(entry));
      entries.push_back(guarded_entries.back()->bytes());
    }
    Environment index(entries, platform::fold_case);
    // Blocks of every length with a few of the values; the whole text with
    // each of them.
    std::size_t shortest = value_size % 16 == 0 ? 0 : template_text.size();
    for (std::size_t size = shortest; size <= template_text.size(); ++size) {
      std::string text = template_text.substr(template_text.size() - size);
      // Whole, and in two blocks, each ending at a guard page.
      for (std::size_t split : {size, size / 2, size * 7 / 8}) {
        std::vector<std::string> blocks;
        for (std::string block : {text.substr(0, split), text.substr(split)})
          if (!block.empty()) // an empty read is the input's end
            blocks.push_back(block);
        testing::RecordingOutput raw;
        TextOutput out(raw, 4096);
        Expander expander(index, out, false);
        for (const std::string &block : blocks) {
          GuardedText guarded(block);
          if (!expander.feed(guarded.bytes()))
            break;
        }
        expander.finish();
        out.flush();
        ASSERT_EQ(raw.text(),
                  pctswap_model::expected_output(environment, blocks, false))
            << "value of " << value_size << " bytes, text of " << size
            << " bytes split at " << split;
      }
    }
  }
}

// A reference at every place from a block's end, and from its start, where
// the copy's steps begin, as the block follows output already gathered: its
// name defined, no variable's, or broken off by a space, so that each is
// settled where it lies, reading what it reads past its percent sign, or
// through the output where too little may be read.
TEST(GuardPageTest, ReferencesNearABlocksEndReadNothingPastIt) {
  const std::vector<std::string> environment = {"A=value"};
  const std::vector<std::string_view> entries(environment.begin(),
                                              environment.end());
  Environment index(entries, platform::fold_case);
  for (const std::string reference : {"%A%", "%unset%", "%A "}) {
    for (std::size_t after = 0; after <= 80; ++after) {
      for (std::size_t before = 0; before <= 32; ++before) {
        std::string block =
            std::string(before, 'b') + reference + std::string(after, 'a');
        testing::RecordingOutput raw;
        TextOutput out(raw, 4096);
        Expander expander(index, out, false);
        expander.feed("head\n");
        GuardedText guarded(block);
        expander.feed(guarded.bytes());
        expander.finish();
        out.flush();
        ASSERT_EQ(raw.text(), pctswap_model::expected_output(
                                  environment, {"head\n", block}, false))
            << reference << " after " << before << " bytes, before " << after;
      }
    }
  }
}

} // namespace
} // namespace pctswap
