// The program on streams that only Windows has: files that another process
// holds open, named pipes, a console's keyboard, standard output in
// non-blocking mode, and paths longer than MAX_PATH. It runs a Windows build
// under Wine, as .ci/windows.sh shows; each case is set up inside Wine by
// stream_helper.exe, which PCTSWAP_STREAM_HELPER names. These tests are no part
// of a Linux build's ctest run, whose program is not a Windows one.
#include "harness.h"
#include "wine/hex_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pctswap::e2e {
namespace {

class WindowsStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!windows_program())
      FAIL() << "PCTSWAP_EXE must name pctswap.exe, a Windows build";
    const char *helper = std::getenv("PCTSWAP_STREAM_HELPER");
    if (helper == nullptr || *helper == '\0')
      FAIL() << "PCTSWAP_STREAM_HELPER must name stream_helper.exe of the "
                "Windows build";
    helper_ = helper;
  }

  // Runs the helper in the given mode with the program under test.
  Outcome run_helper(std::vector<std::string> before_program,
                     std::vector<std::string> after_program,
                     std::vector<std::string> env = {"A=1"}) const {
    Invocation invocation;
    invocation.program = helper_;
    invocation.args = std::move(before_program);
    invocation.args.push_back(std::getenv("PCTSWAP_EXE"));
    invocation.args.insert(invocation.args.end(), after_program.begin(),
                           after_program.end());
    invocation.env = std::move(env);
    return run(invocation);
  }

  std::string helper_;
};

TEST_F(WindowsStreamTest, FileHeldByAnotherProcessOpensOnlyIfReadIsShared) {
  TempDir dir;
  std::string path = dir.write("held.txt", "%A%\r\nheld\r\n");
  const std::string cannot_open = "The file " + path + ", could not be opened";
  struct Case {
    std::string share; // r read, w write, d delete, - none
    std::string out;
    int status;
  };
  const Case cases[] = {
      {"-", cannot_open, 1},       {"w", cannot_open, 1},
      {"d", cannot_open, 1},       {"wd", cannot_open, 1},
      {"r", "1\r\nheld\r\n", 0},   {"rw", "1\r\nheld\r\n", 0},
      {"rwd", "1\r\nheld\r\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("shared: " + c.share);
    expect_outcome(run_helper({"hold", c.share, path}, {path}), c.out, "",
                   c.status);
  }
}

TEST_F(WindowsStreamTest, NamedPipeIsReadWriteByWrite) {
  struct Case {
    std::vector<std::string> writes;
    std::string out;
  };
  const Case cases[] = {
      // A CR and its LF in different writes, a reference across two, and
      // the first Ctrl-Z ending the input though the writer goes on.
      {{"%A%\r", "\nsecond %", "A% third\r\n",
        "tail\x1a"
        "after\r\n",
        "never read\r\n"},
       "1\r\nsecond 1 third\r\ntail"},
      // Without a Ctrl-Z, the writer closing the pipe is its end; a CR at
      // the end of a write and of the input stays a CR.
      {{"one\r", "\r\n", "two\r"}, "one\r\r\ntwo\r"},
      {{"%A%\r", "\x1a", "more"}, "1\r"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> words;
    for (const std::string &write : c.writes)
      words.push_back(encode_word(write));
    expect_outcome(run_helper({"pipe"}, words), c.out, "", 0);
  }
}

// A console is a character device: each line typed is one read, a Ctrl-Z
// cuts short only its own line, and one that begins a line ends the input.
// A file or a pipe would end at the first Ctrl-Z.
TEST_F(WindowsStreamTest, ConsoleDeliversLinesThatCtrlZCutsShort) {
  std::string typed = "one %A%\r"
                      "ab\x1a"
                      "cd\r"
                      "ef\r"
                      "\x1a"
                      "rest\r"
                      "never\r";
  expect_outcome(run_helper({"console"}, {encode_word(typed)}),
                 "one 1\r\nabef\r\n", "", 0);
}

TEST_F(WindowsStreamTest, NonBlockingPipeOutputWaitsForItsReader) {
  TempDir dir;
  Text text = lines_with_references(256 << 10);
  expect_outcome(
      run_helper({"nowait-output"}, {dir.write("in.txt", text.input)}),
      text.output, "", 0);
}

// Folders from here down to a file deeper than MAX_PATH allows, each name
// distinct, so that a wrong ".." or separator finds nothing.
struct DeepFile {
  std::vector<std::string> folders;
  std::string path; // absolute, with '/'
};

DeepFile make_deep_file(const TempDir &dir, const std::string &content) {
  DeepFile deep;
  std::string path = dir.path();
  for (char letter = 'a'; path.size() < 320; ++letter) {
    deep.folders.push_back(std::string(60, letter));
    path += "/" + deep.folders.back();
    if (::mkdir(path.c_str(), 0700) != 0)
      throw std::runtime_error("mkdir " + path);
  }
  std::string relative;
  for (const std::string &folder : deep.folders)
    relative += folder + "/";
  deep.path = dir.write(relative + "in.txt", content);
  return deep;
}

std::string with_backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string forward_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

TEST_F(WindowsStreamTest, PathLongerThanMaxPathOpens) {
  TempDir dir;
  DeepFile deep = make_deep_file(dir, "%A%\r\n");
  const std::vector<std::string> &f = deep.folders;
  // Relative paths start in dir.
  std::string up_and_down = f[0] + "/" + f[1] + "\\..\\" + f[1] + "/./";
  for (std::size_t i = 2; i < f.size(); ++i)
    up_and_down += f[i] + (i % 2 ? "\\" : "/");
  up_and_down += "in.txt";
  const std::string paths[] = {
      deep.path,
      with_backslashes(deep.path), // from the root of the current drive
      up_and_down,
      with_backslashes(up_and_down),
  };
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    ASSERT_GT(path.size(), 260u);
    Invocation invocation;
    invocation.args = {path};
    invocation.env = {"A=1"};
    invocation.in_child = [&dir] {
      if (::chdir(dir.path().c_str()) != 0)
        ::_exit(125);
    };
    expect_outcome(run(invocation), "1\r\n", "", 0);
  }
}

// A share, \\\\SERVER\\SHARE, is under Wine a link in the prefix's
// dosdevices/unc/SERVER folder, made here for the test's folder.
class UncShare {
public:
  UncShare(const std::string &prefix, const std::string &folder) {
    std::string server = prefix + "/dosdevices/unc";
    for (const char *part : {"", "/localhost"}) {
      server += part;
      if (::mkdir(server.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("mkdir " + server);
    }
    name_ = "pctswap-" + folder.substr(folder.rfind('/') + 1);
    link_ = server + "/" + name_;
    if (::symlink(folder.c_str(), link_.c_str()) != 0)
      throw std::runtime_error("symlink " + link_);
  }
  ~UncShare() { ::unlink(link_.c_str()); }
  UncShare(const UncShare &) = delete;
  UncShare &operator=(const UncShare &) = delete;

  std::string path() const { return "\\\\localhost\\" + name_; }

private:
  std::string name_;
  std::string link_;
};

TEST_F(WindowsStreamTest, LongUncPathOpens) {
  const char *prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || *prefix == '\0')
    GTEST_SKIP() << "WINEPREFIX names no prefix in which to make a share";
  TempDir dir;
  DeepFile deep = make_deep_file(dir, "%A%\r\n");
  UncShare share(prefix, dir.path());
  std::string path =
      share.path() + with_backslashes(deep.path.substr(dir.path().size()));
  for (const std::string &form : {path, forward_slashes(path)}) {
    SCOPED_TRACE(form);
    ASSERT_GT(form.size(), 260u);
    Invocation invocation;
    invocation.args = {form};
    invocation.env = {"A=1"};
    expect_outcome(run(invocation), "1\r\n", "", 0);
  }
}

TEST_F(WindowsStreamTest, MalformedLongPathStillFails) {
  TempDir dir;
  DeepFile deep = make_deep_file(dir, "%A%\r\n");
  std::string folder = deep.path.substr(0, deep.path.rfind('/'));
  const std::string paths[] = {
      folder + "/in*.txt",
      folder + "/in?txt",
      folder + "/\"in.txt\"",
      folder + "/in.txt/",
      deep.path + ":" + std::string(300, 's'),
  };
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    Invocation invocation;
    invocation.args = {path};
    expect_outcome(run(invocation),
                   "The file " + path + ", could not be opened", "", 1);
  }
}

} // namespace
} // namespace pctswap::e2e
