// The program on streams of the kinds a parent or another process may hand
// it: standard output and error in non-blocking mode and, for a Windows
// build, files that another process holds open, named pipes, and paths
// longer than MAX_PATH. The Windows cases are set up inside Wine by
// stream_helper.exe, which PCTSWAP_STREAM_HELPER names.
#include "harness.h"
#include "wine/hex_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pctswap::e2e {
namespace {

using namespace std::string_literals;

void expect_outcome(const Outcome &outcome, const std::string &out,
                    const std::string &err, int status) {
  EXPECT_EQ(outcome.out.size(), out.size());
  EXPECT_TRUE(outcome.out == out) << outcome.out.substr(0, 200);
  EXPECT_EQ(outcome.err, err);
  EXPECT_EQ(outcome.status, status);
  EXPECT_EQ(outcome.signal, 0);
}

// Many lines with references, and the program's output for them with A=1.
struct Text {
  std::string input;
  std::string output;
};

Text lines_with_references(std::size_t at_least) {
  Text text;
  for (int line = 0; text.input.size() < at_least; ++line) {
    std::string number = std::to_string(line);
    text.input += "line " + number + ": %A%, 50% off\r\n";
    text.output += "line " + number + ": 1, 50% off\r\n";
  }
  return text;
}

// A pipe for the program's standard output or error, handed over the way a
// parent shares its own: in non-blocking mode, and already full. A thread
// reads it slowly, after a pause, so that the program finds it full again
// and again.
class SlowPipe {
public:
  SlowPipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0 ||
        ::fcntl(fds_[1], F_SETFL, O_NONBLOCK) != 0)
      throw std::runtime_error("cannot make the pipe");
    const std::string line = "already in the pipe\n";
    while (::write(fds_[1], line.data(), line.size()) > 0)
      filling_ += line;
    if (errno != EAGAIN)
      throw std::runtime_error("cannot fill the pipe");
    reader_ = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      char buffer[4096];
      ssize_t count;
      while ((count = ::read(fds_[0], buffer, sizeof buffer)) != 0) {
        if (count > 0)
          text_.append(buffer, static_cast<std::size_t>(count));
        else if (errno != EINTR)
          break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  ~SlowPipe() {
    finish();
    ::close(fds_[0]);
  }

  // For Invocation::in_child: makes the pipe the child's descriptor target.
  std::function<void()> given_as(int target) const {
    int fd = fds_[1];
    return [fd, target] {
      if (::dup2(fd, target) < 0)
        ::_exit(125);
    };
  }
  const std::string &filling() const { return filling_; }
  // All that was read, filling included; call after the run.
  const std::string &text() {
    finish();
    return text_;
  }

private:
  void finish() {
    if (fds_[1] >= 0)
      ::close(fds_[1]);
    fds_[1] = -1;
    if (reader_.joinable())
      reader_.join();
  }

  int fds_[2] = {-1, -1};
  std::string filling_;
  std::string text_;
  std::thread reader_;
};

TEST(NonBlockingOutputTest, StandardOutputWaitsForASlowReader) {
  TempDir dir;
  Text text = lines_with_references(1 << 20);
  SlowPipe pipe;
  Invocation invocation;
  invocation.args = {dir.write("in.txt", text.input)};
  invocation.env = {"A=1"};
  invocation.in_child = pipe.given_as(1);
  expect_outcome(run(invocation), "", "", 0);
  std::string expected = pipe.filling() + text.output;
  EXPECT_EQ(pipe.text().size(), expected.size());
  EXPECT_TRUE(pipe.text() == expected);
}

TEST(NonBlockingOutputTest, StandardErrorWaitsForASlowReader) {
  // Reading /proc/self/mem at offset 0 fails; see cli_test.cpp.
  std::string reason = windows_program() ? "Not ready." : "Input/output error";
  SlowPipe pipe;
  Invocation invocation;
  invocation.args = {"/proc/self/mem"};
  invocation.in_child = pipe.given_as(2);
  expect_outcome(run(invocation), "", "", 2);
  const std::string &text = pipe.text();
  ASSERT_GE(text.size(), pipe.filling().size());
  EXPECT_TRUE(text.compare(0, pipe.filling().size(), pipe.filling()) == 0);
  EXPECT_EQ(text.substr(pipe.filling().size()),
            "Error reading input file: " + reason + "\r\n");
}

class WindowsStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!windows_program())
      GTEST_SKIP() << "share modes, named pipes and MAX_PATH are Windows's";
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
