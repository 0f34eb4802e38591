// The whole program meeting faults of the world around it: a read or a write
// that fails part-way through, a reader that goes away, a terminal that hangs
// up, a file that changes while it is read, and paths of awkward shapes. Each
// case checks that every byte the program took in before the fault is in its
// output, as the reference model has it, and that the messages and the status
// are exact.
#include "harness.h"
#include "reference_model.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace pctswap::e2e {
namespace {

// References, a lone percent sign and CR LF pairs, in a unit whose length
// shares no factor with the program's read size, so that a cut at any offset
// falls somewhere different in it.
const std::string kUnit = "key = %Path%\\bin;%NOT_SET% 50% off\r\n";
const std::vector<std::string> kEnv = {"PATH=C:\\Windows"};

std::string repeated_unit(std::size_t at_least) {
  std::string text;
  while (text.size() < at_least)
    text += kUnit;
  return text;
}

std::string expected_output(const std::vector<std::string> &env,
                            const std::string &input) {
  return pctswap_model::expected_output(env, {input}, false);
}

std::vector<std::string> with(std::vector<std::string> env,
                              const std::vector<std::string> &more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

std::string read_file(const std::string &path) {
  std::string content;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return content;
  char buffer[65536];
  ssize_t count;
  while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
    content.append(buffer, static_cast<std::size_t>(count));
  ::close(fd);
  return content;
}

std::string repeat(const std::string &text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i)
    all += text;
  return all;
}

// The twin of the program that takes the fault library, given faults as
// settings of its environment. ASAN_OPTIONS lets a sanitized build run with
// the library preloaded ahead of its runtime.
Invocation with_faults(const std::string &path,
                       const std::vector<std::string> &env,
                       const std::vector<std::string> &faults) {
  Invocation invocation;
  invocation.program = PCTSWAP_PRELOADABLE;
  invocation.args = {path};
  invocation.env = with(env, {"LD_PRELOAD=" PCTSWAP_FAULT_SHIM,
                              "ASAN_OPTIONS=verify_asan_link_order=0"});
  invocation.env = with(invocation.env, faults);
  return invocation;
}

TEST(FaultTest, ReadFailsPartWay) {
  TempDir dir;
  std::string input = repeated_unit(400 * 1024);
  std::string path = dir.write("in.txt", input);
  // Within the first read, inside a reference, between CR and LF, at the end
  // of a full read and within a later one.
  const std::size_t cuts[] = {
      1, 8, kUnit.size() - 1, 128 * 1024, 128 * 1024 + 5, 300001};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    Invocation invocation =
        with_faults(path, kEnv,
                    {"PCTSWAP_FAULT_FILE=" + path,
                     "PCTSWAP_FAULT_AFTER=" + std::to_string(cut)});
    expect_outcome(run(invocation),
                   expected_output(invocation.env, input.substr(0, cut)),
                   "Error reading input file: Input/output error\r\n", 2);
  }
}

TEST(FaultTest, CloseFailureFollowsTheText) {
  TempDir dir;
  std::string input = repeated_unit(1000);
  std::string path = dir.write("in.txt", input);
  Invocation invocation = with_faults(
      path, kEnv, {"PCTSWAP_FAULT_FILE=" + path, "PCTSWAP_FAULT_CLOSE=1"});
  expect_outcome(run(invocation),
                 expected_output(invocation.env, input) +
                     "Unable to close the input file " + path,
                 "", 0);
}

// The file size limit makes the kernel write only up to the limit, then
// fail the next write with EFBIG.
TEST(FaultTest, WriteFailsPartWay) {
  TempDir dir;
  std::string input = repeated_unit(400 * 1024);
  std::string expected = expected_output(kEnv, input);
  std::string path = dir.write("in.txt", input);
  for (rlim_t limit : {rlim_t{1000}, rlim_t{128 * 1024 + 3}}) {
    SCOPED_TRACE(limit);
    std::string out_path = dir.write("out.txt", "");
    Invocation invocation;
    invocation.args = {path};
    invocation.env = kEnv;
    invocation.stdout_path = out_path;
    invocation.in_child = [limit] {
      struct rlimit size_limit = {limit, limit};
      if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR ||
          ::setrlimit(RLIMIT_FSIZE, &size_limit) != 0)
        ::_exit(125);
    };
    expect_outcome(run(invocation), "",
                   "Error writing output: File too large\r\n", 2);
    std::string written = read_file(out_path);
    EXPECT_EQ(written.size(), limit);
    EXPECT_TRUE(written == expected.substr(0, limit));
  }
}

// Standard output takes the first bytes, then fails once with EIO, and would
// take all the rest: nothing more may reach it, whichever way the program was
// writing when it failed, and the run ends with status 2 and the message.
TEST(FaultTest, WriteThatFailsOnceEndsTheOutput) {
  struct WriteCase {
    std::string what;
    std::vector<std::string> env;
    std::string input;
    std::vector<std::size_t> cuts;
  };
  const std::vector<std::size_t> cuts = {0, 1000, 200001};
  const WriteCase cases[] = {
      {"the program's own text",
       {"V=" + repeat("a long value\n", 400)},
       repeat("%V%\r\n", 200),
       cuts},
      {"lines copied", {}, repeat("a line\n", 60000), cuts},
      {"lines as they lie",
       {"A=1"},
       repeat(repeat("a line\r\n", 5000) + "%A%\r\n", 10),
       cuts},
      {"remembered answers", {"A=x\ny"}, repeat("%A%", 150000), cuts},
      {"only the last flush", {"A=1"}, "%A% and a line\n", {0, 5}},
  };
  TempDir dir;
  for (const WriteCase &c : cases) {
    std::string path = dir.write("in.txt", c.input);
    for (std::size_t cut : c.cuts) {
      SCOPED_TRACE(c.what + ", cut at " + std::to_string(cut));
      Invocation invocation = with_faults(
          path, c.env, {"PCTSWAP_FAULT_WRITE_AFTER=" + std::to_string(cut)});
      std::string expected = expected_output(invocation.env, c.input);
      ASSERT_GT(expected.size(), cut);
      expect_outcome(run(invocation), expected.substr(0, cut),
                     "Error writing output: Input/output error\r\n", 2);
    }
  }
}

// Reads the program's standard output from a FIFO on a thread of its own:
// the first pause_at bytes, then runs at_pause, and then the rest unless
// at_pause returned false.
class OutputReader {
public:
  OutputReader(const TempDir &dir, std::size_t pause_at,
               std::function<bool()> at_pause)
      : path_(dir.path() + "/stdout.fifo") {
    if (::mkfifo(path_.c_str(), 0600) != 0)
      throw std::runtime_error("mkfifo failed");
    thread_ = std::thread([this, pause_at, at_pause] {
      int fd = ::open(path_.c_str(), O_RDONLY);
      if (fd < 0)
        return;
      bool more = read_up_to(fd, pause_at) && at_pause();
      if (more)
        read_up_to(fd, std::string::npos);
      ::close(fd);
    });
  }
  ~OutputReader() {
    if (thread_.joinable())
      thread_.join();
  }

  const std::string &path() const { return path_; }
  // What was read; call after the run.
  const std::string &text() {
    if (thread_.joinable())
      thread_.join();
    return text_;
  }

private:
  // Returns false at the end of the output.
  bool read_up_to(int fd, std::size_t size) {
    char buffer[4096];
    while (text_.size() < size) {
      std::size_t want = std::min(sizeof buffer, size - text_.size());
      ssize_t count = ::read(fd, buffer, want);
      if (count < 0 && errno == EINTR)
        continue;
      if (count <= 0)
        return false;
      text_.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
  }

  std::string path_;
  std::string text_;
  std::thread thread_;
};

// Far more than the program holds at once: its output waits in the pipe,
// so the program cannot be more than a few blocks ahead of the reader.
constexpr std::size_t kLargeInput = 3 << 20;
constexpr std::size_t kPauseAt = 64 * 1024;

Invocation file_to(const std::string &path, const OutputReader &reader) {
  Invocation invocation;
  invocation.args = {path};
  invocation.env = kEnv;
  invocation.stdout_path = reader.path();
  return invocation;
}

TEST(FaultTest, ClosedPipeEndsTheProgramLikeCat) {
  TempDir dir;
  std::string input = repeated_unit(kLargeInput);
  OutputReader reader(dir, kPauseAt, [] { return false; });
  Outcome outcome = run(file_to(dir.write("in.txt", input), reader));
  EXPECT_EQ(outcome.signal, SIGPIPE);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(reader.text().size(), kPauseAt);
  EXPECT_TRUE(reader.text() ==
              expected_output(kEnv, input).substr(0, kPauseAt));
}

TEST(FaultTest, FileThatGrowsWhileReadIsReadToItsNewEnd) {
  TempDir dir;
  std::string input = repeated_unit(kLargeInput);
  std::string path = dir.write("in.txt", input);
  const std::string tail = "%path%\r\nadded later\r";
  OutputReader reader(dir, kPauseAt, [&] {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    bool appended = fd >= 0 && ::write(fd, tail.data(), tail.size()) ==
                                   static_cast<ssize_t>(tail.size());
    return ::close(fd) == 0 && appended;
  });
  Outcome outcome = run(file_to(path, reader));
  expect_outcome(outcome, "", "", 0);
  EXPECT_TRUE(reader.text() == expected_output(kEnv, input + tail));
}

TEST(FaultTest, FileTruncatedWhileReadEndsWhereItNowEnds) {
  TempDir dir;
  std::string input = repeated_unit(kLargeInput);
  std::string path = dir.write("in.txt", input);
  // Cut inside a reference, well beyond what the program can have read.
  const std::size_t cut = 30000 * kUnit.size() + 9;
  OutputReader reader(dir, kPauseAt,
                      [&] { return ::truncate(path.c_str(), cut) == 0; });
  Outcome outcome = run(file_to(path, reader));
  expect_outcome(outcome, "", "", 0);
  EXPECT_TRUE(reader.text() == expected_output(kEnv, input.substr(0, cut)));
}

// True while the process sleeps in read(2), waiting for input.
bool blocked_in_read(pid_t pid) {
  std::string proc = "/proc/" + std::to_string(pid);
  std::string syscall = read_file(proc + "/syscall");
  std::string stat = read_file(proc + "/stat");
  std::size_t state = stat.rfind(')');
  return syscall.rfind(std::to_string(SYS_read) + " ", 0) == 0 &&
         state != std::string::npos && stat.compare(state, 4, ") S ") == 0;
}

TEST(FaultTest, TerminalThatHangsUpIsAReadFailure) {
  // Only the program may hold the terminal, or it would never hang up.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::string terminal = ::ptsname(master);
  int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  int pid_pipe[2];
  ASSERT_EQ(::pipe2(pid_pipe, O_CLOEXEC), 0);

  // Once the program has taken the line and waits in a read for more, the
  // terminal goes away. A read that is waiting then fails; one that starts
  // after the hang-up would find the end of the input instead.
  const std::string typed = "one %A%\n";
  ASSERT_EQ(::write(master, typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
  std::thread hang_up([&] {
    pid_t pid = 0;
    bool known = ::read(pid_pipe[0], &pid, sizeof pid) == sizeof pid;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int pending = 1;
    while (known && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (::ioctl(slave, FIONREAD, &pending) != 0 ||
          (pending == 0 && blocked_in_read(pid)))
        break;
    }
    ::close(master);
  });
  Invocation invocation;
  invocation.args = {terminal};
  invocation.env = {"A=1"};
  int pid_out = pid_pipe[1];
  invocation.in_child = [pid_out] {
    pid_t pid = ::getpid(); // exec keeps it
    if (::write(pid_out, &pid, sizeof pid) != sizeof pid)
      ::_exit(125);
  };
  Outcome outcome = run(invocation);
  ::close(pid_pipe[1]); // ends the wait for a program that never started
  hang_up.join();
  ::close(slave);
  ::close(pid_pipe[0]);
  expect_outcome(outcome, "one 1\r\n",
                 "Error reading input file: Input/output error\r\n", 2);
}

TEST(FaultTest, AwkwardPaths) {
  TempDir dir;
  // A path of exactly 4,000 bytes, in folders of up to 200 bytes each.
  std::string long_path = dir.path();
  while (long_path.size() + 1 + 200 < 4000 - 10) {
    long_path += "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(long_path.c_str(), 0700), 0);
  }
  long_path += "/" + std::string(4000 - long_path.size() - 1, 'f');
  ASSERT_EQ(long_path.size(), 4000u);

  const std::string names[] = {"with  spaces .txt", "caf\xC3\xA9 \x80\xFF.txt",
                               long_path.substr(dir.path().size() + 1)};
  for (const std::string &name : names) {
    std::string path = dir.write(name, "%A%\r\n");
    SCOPED_TRACE(path);
    Invocation invocation;
    invocation.args = {path};
    invocation.env = {"A=found"};
    expect_outcome(run(invocation), "found\r\n", "", 0);

    path.back() = 'X'; // a missing file of the same shape
    invocation.args = {path};
    expect_outcome(run(invocation),
                   "The file " + path + ", could not be opened", "", 1);
  }
}

} // namespace
} // namespace pctswap::e2e
