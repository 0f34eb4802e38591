// The whole program, run as a process: its arguments, messages, statuses,
// text mode and inputs of every kind it may be given.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

namespace pctswap::e2e {
namespace {

using namespace std::string_literals;

Outcome run_file(const std::string &path, std::vector<std::string> env) {
  Invocation invocation;
  invocation.args = {path};
  invocation.env = std::move(env);
  return run(invocation);
}

TEST(CliTest, WithoutArgumentPrintsUsage) {
  expect_outcome(run({}), "Usage: pctswap [InputFileName]", "", 3);
}

TEST(CliTest, OnlyTheFirstArgumentCounts) {
  TempDir dir;
  std::string path = dir.write("in.txt", "%A%\r\n");
  Invocation invocation;
  invocation.args = {path, "/nonexistent", "-x"};
  invocation.env = {"A=1"};
  expect_outcome(run(invocation), "1\r\n", "", 0);
}

TEST(CliTest, InputThatCannotBeOpened) {
  TempDir dir;
  const std::string paths[] = {
      dir.path() + "/missing.txt",
      dir.path() + "/no/such/folder/file.txt",
      dir.path(),
      "",
  };
  for (const std::string &path : paths)
    expect_outcome(run_file(path, {}),
                   "The file " + path + ", could not be opened", "", 1);
  // A line feed in the path leaves as CR LF like any other.
  expect_outcome(run_file(dir.path() + "/a\nb", {}),
                 "The file " + dir.path() + "/a\r\nb, could not be opened", "",
                 1);
}

TEST(CliTest, WildcardsInThePathAreNotExpanded) {
  TempDir dir;
  dir.write("in.txt", "text");
  std::string path = dir.path() + "/*.txt";
  expect_outcome(run_file(path, {}),
                 "The file " + path + ", could not be opened", "", 1);
}

// Takes from the process, before it runs the program, the capabilities that
// let root read any file, so that file permissions hold for it too.
void give_up_read_override() {
  if (::geteuid() != 0)
    return;
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
      ::_exit(125);
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0)
    ::_exit(125);
  std::uint32_t mask =
      ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  data[0].effective &= mask;
  data[0].permitted &= mask;
  data[0].inheritable &= mask;
  if (::syscall(SYS_capset, &header, data) != 0)
    ::_exit(125);
}

TEST(CliTest, InputWithoutReadPermission) {
  if (windows_program())
    GTEST_SKIP() << "Wine's server opens files with its own rights, not the "
                    "program's";
  TempDir dir;
  std::string path = dir.write("secret.txt", "secret");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  Invocation invocation;
  invocation.args = {path};
  invocation.in_child = give_up_read_override;
  Outcome outcome = run(invocation);
  if (outcome.status == 125)
    GTEST_SKIP() << "cannot give up root's right to read any file here";
  expect_outcome(outcome, "The file " + path + ", could not be opened", "", 1);
}

TEST(CliTest, ExpandsWithTheExactEnvironment) {
  TempDir dir;
  struct Case {
    std::string input;
    std::vector<std::string> env;
    std::string out;
  };
  const Case cases[] = {
      {"Hello, %USER%! Home: %home%\r\n",
       {"USER=ann", "HOME=C:\\x"},
       "Hello, ann! Home: C:\\x\r\n"},
      {"%NOT_SET% 50% off %%\n", {}, "%NOT_SET% 50% off %%\r\n"},
      {"%Path%", {"Path=first", "PATH=second"}, "first"},
      {"%PATH%", {"PATH=second", "Path=first"}, "second"},
      {"[%=C:%][%C:%]", {"=C:=C:\\dir", "C:=drive"}, "[%=C:%][drive]"},
      {"[%A%][%a=b%]", {"A=B=C"}, "[B=C][C]"},
      {"[%EMPTY%]", {"EMPTY="}, "[]"},
      {"%V%", {"V=%A%\nline", "A=no"}, "%A%\r\nline"},
      {"%A\r\nB% tail %A", {"A=1"}, "%A\r\nB% tail %A"},
      {"a\0b%A\0%\x80\xff"s, {"A=1"}, "a\0b1\x80\xff"s},
      {"text\r\n\x1a"
       "after\r\n",
       {},
       "text\r\n"},
      {"lone\rcr\r", {}, "lone\rcr\r"},
      {"", {}, ""},
      {"\x1a", {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    expect_outcome(run_file(dir.write("in.txt", c.input), c.env), c.out, "", 0);
  }
}

TEST(CliTest, LetterCaseFollowsTheLocale) {
  if (windows_program())
    GTEST_SKIP() << "Windows takes letter case from its ANSI code page, which "
                    "LC_ALL does not choose (see windows_case_test.cpp)";
  TempDir dir;
  std::string path = dir.write("in.txt", "%caf\xC3\xA9%");
  expect_outcome(run_file(path, {"LC_ALL=C.UTF-8", "CAF\xC3\x89=yes"}), "yes",
                 "", 0);
  expect_outcome(run_file(path, {"LC_ALL=C", "CAF\xC3\x89=yes"}),
                 "%caf\xC3\xA9%", "", 0);
}

// Whether the build made a locale of the tests (tests/CMakeLists.txt), which
// they load through LOCPATH. A missing one fails the test that needs it where
// PCTSWAP_REQUIRE_LOCALES is set; elsewhere that test skips.
bool locale_made(const std::string &locale) {
  struct stat info;
  if (::stat((PCTSWAP_TEST_LOCALE_DIR "/" + locale).c_str(), &info) == 0)
    return true;
  if (std::getenv("PCTSWAP_REQUIRE_LOCALES") != nullptr)
    ADD_FAILURE() << "the build did not make " << locale;
  return false;
}

std::vector<std::string> in_test_locale(const std::string &locale,
                                        std::vector<std::string> entries) {
  entries.insert(entries.begin(),
                 {"LOCPATH=" PCTSWAP_TEST_LOCALE_DIR, "LC_ALL=" + locale});
  return entries;
}

// Character sets whose decoding holds characters back. Bytes in octal.
TEST(CliTest, LetterCaseInLocalesThatHoldCharactersBack) {
  if (windows_program())
    GTEST_SKIP() << "Windows takes letter case from its ANSI code page";
  struct Case {
    std::string locale;
    std::vector<std::string> entries;
    std::string input, out;
  };
  const Case cases[] = {
      // â finds Â; ÂĐ does not find ÂÂ; ú finds Ú, which is 0x01.
      {"vi_VN.TCVN5712-1",
       {"\242=A", "\242\242=AA", "\001=U"},
       "%\251%|%\242\247%|%\363%",
       "A|%\242\247%|U"},
      // Ê and a combining macron are one pair of bytes.
      {"zh_HK.BIG5-HKSCS",
       {"\210\142=macron"},
       "%\210\247%|%\210\146%|%\210\243%",
       "%\210\247%|%\210f%|macron"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    if (!locale_made(c.locale))
      GTEST_SKIP() << "the build did not make " << c.locale;
    SCOPED_TRACE(c.locale);
    expect_outcome(run_file(dir.write("in.txt", c.input),
                            in_test_locale(c.locale, c.entries)),
                   c.out, "", 0);
  }
}

// The C library converts a character set such as TCVN5712-1 through a
// module of its own, which a statically linked pctswap finds only where the
// system has the modules of the C library it was built with, and which one
// under qemu finds for no CPU but the host's. Without it, names of ASCII
// letters still fold, and a name with other letters matches nothing, not
// even the same bytes. PCTSWAP_LOCALE_CONVERTERS=absent says that the
// program under test runs without them.
TEST(CliTest, LettersBeyondAsciiNeedTheConverterOfTheCharacterSet) {
  if (windows_program())
    GTEST_SKIP() << "Windows takes letter case from its ANSI code page";
  const std::string locale = "vi_VN.TCVN5712-1";
  if (!locale_made(locale))
    GTEST_SKIP() << "the build did not make " << locale;
  const char *converters = std::getenv("PCTSWAP_LOCALE_CONVERTERS");
  bool absent = converters != nullptr && std::string(converters) == "absent";
  TempDir dir;
  // \251 is â, \242 its capital Â.
  std::string path = dir.write("in.txt", "%path%|%\251%|%\242%");
  expect_outcome(
      run_file(path, in_test_locale(
                         locale, {"PATH=found", "\251=same", "\242=capital"})),
      absent ? "found|%\251%|%\242%" : "found|same|same", "", 0);
}

TEST(CliTest, PipeGivenAsPathEndsAtCtrlZ) {
  if (windows_program())
    GTEST_SKIP() << "under Wine, /dev/stdin names the standard input of "
                    "Wine's server, not the program's";
  Invocation invocation;
  invocation.args = {"/dev/stdin"};
  invocation.env = {"A=1"};
  invocation.stdin_data = "%A%\r\nmore\x1a"
                          "after";
  expect_outcome(run(invocation), "1\r\nmore", "", 0);
}

TEST(CliTest, EmptyDeviceGivesNothing) {
  expect_outcome(run_file("/dev/null", {}), "", "", 0);
}

TEST(CliTest, ReadFailureIsReportedAfterTheOutputSoFar) {
  // Reading /proc/self/mem at offset 0 fails with EIO, which Wine reports as
  // ERROR_NOT_READY. The reason is the system's text: Wine's for a Windows
  // build.
  std::string reason = windows_program() ? "Not ready." : "Input/output error";
  expect_outcome(run_file("/proc/self/mem", {}), "",
                 "Error reading input file: " + reason + "\r\n", 2);
}

TEST(CliTest, WriteFailureIsReported) {
  TempDir dir;
  Invocation invocation;
  invocation.args = {dir.write("in.txt", "some text\r\n")};
  invocation.stdout_path = "/dev/full";
  std::string reason =
      windows_program() ? "Disk full." : "No space left on device";
  expect_outcome(run(invocation), "",
                 "Error writing output: " + reason + "\r\n", 2);
}

TEST(CliTest, TerminalDeliversBlocksThatCtrlZCutsShort) {
  if (windows_program())
    GTEST_SKIP() << "Wine's server would open the terminal as its own; the "
                    "console of Windows has no place under Wine here";
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::string terminal = ::ptsname(master);
  int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios modes;
  ASSERT_EQ(::tcgetattr(slave, &modes), 0);
  modes.c_lflag |= ICANON;
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);

  // In canonical mode each read returns one line: one block.
  std::string typed = "one %A%\nab\x1a"
                      "cd\nef\n\x1a"
                      "rest\nnever\n";
  ASSERT_EQ(::write(master, typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
  expect_outcome(run_file(terminal, {"A=1"}), "one 1\r\nabef\r\n", "", 0);
  ::close(slave);
  ::close(master);
}

TEST(CliTest, LargeFileAcrossReadBoundaries) {
  // A unit whose length shares no factor with the read size puts CR LF pairs
  // and references across block boundaries at every offset.
  const std::string unit = "key = %Path%\\bin;%NOT_SET% 50% off\r\n";
  const std::string expanded = "key = C:\\Windows\\bin;%NOT_SET% 50% off\r\n";
  std::string input, expected;
  while (input.size() < (3u << 20)) {
    input += unit;
    expected += expanded;
  }
  TempDir dir;
  Outcome outcome = run_file(dir.write("big.txt", input), {"PATH=C:\\Windows"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  ASSERT_EQ(outcome.out.size(), expected.size());
  EXPECT_TRUE(outcome.out == expected);
}

// The examples that the README and the Windows README.txt show.
TEST(CliTest, BundledExamples) {
  struct Case {
    std::string path;
    std::vector<std::string> env;
    std::string out;
  };
  const Case cases[] = {
      {"examples/greeting.txt",
       {"USER=ann", "HOME=/home/ann", "SHELL=/bin/bash"},
       "Hello, ann!\r\n"
       "Your home is /home/ann and your shell is /bin/bash.\r\n"
       "A variable that is not set stays as it is: %NOT_SET_ANYWHERE%.\r\n"
       "A lone percent sign is kept too: 50% off.\r\n"},
      {"packaging/windows/template.txt",
       {"GREETING=Good morning", "USERNAME=ann", "USERPROFILE=C:\\Users\\ann"},
       "Good morning, ann!\r\n"
       "Your profile is in C:\\Users\\ann.\r\n"
       "A variable that is not set stays as it is: %NOT_SET_ANYWHERE%.\r\n"
       "A lone percent sign is kept too: 50% off.\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    expect_outcome(run_file(PCTSWAP_SOURCE_DIR "/" + c.path, c.env), c.out, "",
                   0);
  }
}

TEST(CliTest, LongNamesAreLookedUp) {
  std::string name(300, 'L');
  TempDir dir;
  std::string path =
      dir.write("in.txt", "%" + std::string(300, 'l') + "% %" + name + "X%");
  expect_outcome(run_file(path, {name + "=found"}), "found %" + name + "X%", "",
                 0);
}

} // namespace
} // namespace pctswap::e2e
