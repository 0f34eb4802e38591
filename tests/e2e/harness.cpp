// fork and execve with pipes for the standard streams, read with poll so that
// a program writing much to both streams never blocks on a full pipe. The
// program leads a process group of its own, so that at its time limit
// everything it started goes with it.
#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pctswap::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kBaseTimeLimitMs = 10000;

// Appends strerror(errno), so each call must come straight after the failing call, before anything
// else can change errno.
[[noreturn]] void fail(const std::string &what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Splits on single spaces only: a run of spaces yields no empty word and tabs stay inside words,
// so "a  b" gives {"a", "b"}.
std::vector<std::string> split_words(const char *text) {
  std::vector<std::string> words;
  std::string word;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == ' ') {
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty())
    words.push_back(word);
  return words;
}

// The command line before the program's own arguments.
std::vector<std::string> command_prefix(std::string program) {
  // An empty program falls back to PCTSWAP_EXE; a program that is set is used as given.
  if (program.empty()) {
    const char *exe = std::getenv("PCTSWAP_EXE");
    if (exe == nullptr || *exe == '\0')
      throw std::runtime_error("PCTSWAP_EXE names no program");
    program = exe;
  }
  std::vector<std::string> prefix;
  // A launcher that is set but empty yields no words, so the prefix is just the program, matching
  // launched().
  if (const char *launcher = std::getenv("PCTSWAP_LAUNCHER"))
    prefix = split_words(launcher);
  prefix.push_back(program);
  return prefix;
}

// A launcher is found on the test's own PATH; the program itself is a path.
std::string find_program(const std::string &name) {
  if (name.find('/') != std::string::npos)
    return name;
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // Tries each colon-separated entry in order and returns the first executable candidate; if none
  // is found, the bare name comes back, execve fails and the child exits 127.
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos)
      colon = dirs.size();
    std::string candidate = dirs.substr(start, colon - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = colon + 1;
  }
  return name;
}

// The pointers point into texts' buffers, so texts must outlive the result and stay unchanged; the
// trailing nullptr ends the array as execve requires.
std::vector<char *> c_strings(std::vector<std::string> &texts) {
  std::vector<char *> pointers;
  for (std::string &text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void make_pipe(int fds[2]) {
  // O_CLOEXEC closes every pipe end at exec; dup2 onto 0, 1 and 2 gives new descriptors without
  // the flag, so only those survive.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    fail("pipe");
}

[[noreturn]] void exec_child(const Invocation &invocation,
                             std::vector<std::string> argv, int in_fd,
                             int out_fd, int err_fd) {
  int out = out_fd;
  // Opened without O_CREAT or O_TRUNC, so the file must already exist and is written over from its
  // start.
  if (invocation.stdout_path)
    out = ::open(invocation.stdout_path->c_str(), O_WRONLY);
  // Any failed redirection exits 126, which tells it apart from a failed execve's 127.
  if (in_fd < 0 || out < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err_fd, 2) < 0)
    ::_exit(126);
  ::signal(SIGPIPE, SIG_DFL);
  ::setpgid(0, 0);
  // Runs after the redirections and setpgid, so it can replace a standard descriptor or change
  // directory before exec.
  if (invocation.in_child)
    invocation.in_child();
  // Copied because c_strings needs mutable strings.
  std::vector<std::string> env = invocation.env;
  std::vector<char *> argv_pointers = c_strings(argv);
  std::vector<char *> env_pointers = c_strings(env);
  ::execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
  ::_exit(127);
}

// Milliseconds left before the deadline, 0 once it has passed.
int time_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  // A deadline already passed gives 0, which makes poll return at once.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Kills the child's process group, and the child itself in case it had not
// yet made the group.
void kill_group(pid_t child) {
  ::kill(-child, SIGKILL);
  ::kill(child, SIGKILL);
}

// Reads both output pipes to their ends while feeding the input pipe. At the
// deadline the child is killed and only what is already in the pipes is
// read: something outside its group may still hold them open. Returns false
// when the deadline came first.
bool pump(pid_t child, int in_fd, std::string_view input, int out_fd,
          int err_fd, Outcome &outcome, Clock::time_point deadline) {
  // Entries 0 and 1 line up with sinks; entry 2 is the input, and poll ignores it while its fd is
  // -1, as it is when no stdin_data was given.
  struct pollfd fds[3] = {
      {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
  std::string *sinks[2] = {&outcome.out, &outcome.err};
  std::size_t fed = 0;
  // Empty input is closed at once so the child sees end of file without waiting.
  if (in_fd >= 0 && input.empty()) {
    ::close(in_fd);
    fds[2].fd = -1;
  }
  bool in_time = true;
  // After the kill, at most 64 more rounds with ready descriptors, so a writer outside the group
  // cannot keep the loop alive.
  int reads_left_after_kill = 64;
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && reads_left_after_kill > 0) {
    int ready = ::poll(fds, 3, in_time ? time_left(deadline) : 0);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      fail("poll");
    }
    // No descriptor ready while in time means poll's timeout ran out; the child is killed only
    // once time_left confirms it.
    if (ready == 0) {
      if (!in_time)
        break;
      if (time_left(deadline) == 0) {
        kill_group(child);
        in_time = false;
      }
      continue;
    }
    if (!in_time)
      --reads_left_after_kill;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[65536];
      ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
      // A read of 0, or any error but EINTR, ends that stream (for example POLLHUP with nothing
      // left).
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      // POLLERR or POLLHUP without POLLOUT counts as a failed write; with SIGPIPE ignored, writing
      // to a vanished reader also returns -1, and either way the input is closed.
      ssize_t count =
          (fds[2].revents & POLLOUT)
              ? ::write(fds[2].fd, input.data() + fed,
                        std::min<std::size_t>(input.size() - fed, 65536))
              : -1;
      if (count > 0)
        fed += static_cast<std::size_t>(count);
      // Closing once everything is fed gives the child end of file.
      if (count < 0 || fed == input.size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (const struct pollfd &entry : fds)
    if (entry.fd >= 0)
      ::close(entry.fd);
  return in_time;
}

// Waits for the child to end, until the deadline. Returns false when the
// deadline came first.
bool wait_for(pid_t child, int &wait_status, Clock::time_point deadline) {
  // Polls with back-off: 1, 2, 4 ms and so on, capped at 50 ms.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    pid_t ended = ::waitpid(child, &wait_status, WNOHANG);
    if (ended == child)
      return true;
    if (ended < 0 && errno != EINTR)
      fail("waitpid");
    if (time_left(deadline) == 0)
      return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(2 * pause, std::chrono::milliseconds(50));
  }
}

// Joins with single spaces and no quoting; used only in the timeout message.
std::string command_line(const std::vector<std::string> &argv) {
  std::string line;
  for (const std::string &word : argv)
    line += (line.empty() ? "" : " ") + word;
  return line;
}

// The head of a long output is enough to see where the program stopped.
std::string excerpt(const std::string &text) {
  constexpr std::size_t kShown = 2000;
  std::string shown = ::testing::PrintToString(text.substr(0, kShown));
  if (text.size() > kShown)
    shown += " (the first " + std::to_string(kShown) + " of " +
             std::to_string(text.size()) + " bytes)";
  return shown;
}

// Its result is nftw's: a nonzero result stops the walk.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  return ::remove(path);
}

} // namespace

long time_limit_ms() {
  // A launcher scales the limit by 6; PCTSWAP_TEST_TIME_SCALE overrides it only when the whole
  // value parses as a positive number, so "2.5" gives 25000 ms while "0" or "2x" are ignored.
  double scale = launched() ? 6 : 1;
  if (const char *text = std::getenv("PCTSWAP_TEST_TIME_SCALE")) {
    char *end;
    double value = std::strtod(text, &end);
    if (end != text && *end == '\0' && value > 0)
      scale = value;
  }
  return static_cast<long>(kBaseTimeLimitMs * scale);
}

bool launched() {
  const char *launcher = std::getenv("PCTSWAP_LAUNCHER");
  return launcher != nullptr && *launcher != '\0';
}

bool windows_program() {
  const char *exe = std::getenv("PCTSWAP_EXE");
  std::string_view name = exe != nullptr ? exe : "";
  return name.size() >= 4 && name.substr(name.size() - 4) == ".exe";
}

Outcome run(const Invocation &invocation) {
  std::vector<std::string> argv = command_prefix(invocation.program);
  // Only argv[0] is searched on PATH; a program that follows a launcher stays as given.
  argv[0] = find_program(argv[0]);
  argv.insert(argv.end(), invocation.args.begin(), invocation.args.end());

  // in_pipe stays {-1, -1} without stdin_data, so pump gets -1 and feeds nothing.
  int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
  if (invocation.stdin_data)
    make_pipe(in_pipe);
  make_pipe(out_pipe);
  make_pipe(err_pipe);

  pid_t child = ::fork();
  if (child < 0)
    fail("fork");
  if (child == 0) {
    // If stdin_path cannot be opened, in_fd is -1 and exec_child exits 126.
    int in_fd = invocation.stdin_data
                    ? in_pipe[0]
                    : ::open(invocation.stdin_path.c_str(), O_RDONLY);
    exec_child(invocation, argv, in_fd, out_pipe[1], err_pipe[1]);
  }
  if (invocation.stdin_data)
    ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ::setpgid(child, child); // whichever of the two runs first

  // A program that stops reading its input must not kill the test with
  // SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  Outcome outcome;
  // One deadline is shared by pump and wait_for, so reading and waiting together stay within a
  // single limit.
  auto deadline = Clock::now() + std::chrono::milliseconds(time_limit_ms());
  int wait_status = 0;
  // Short-circuits: wait_for runs only when pump finished in time.
  outcome.timed_out =
      !pump(child, in_pipe[1], invocation.stdin_data.value_or(""), out_pipe[0],
            err_pipe[0], outcome, deadline) ||
      !wait_for(child, wait_status, deadline);
  if (outcome.timed_out) {
    kill_group(child);
    // After SIGKILL a blocking waitpid reaps the child, which fills wait_status for the lines
    // below.
    while (::waitpid(child, &wait_status, 0) < 0)
      if (errno != EINTR)
        fail("waitpid");
    ADD_FAILURE() << "timed out: " << command_line(argv)
                  << " had not ended after " << time_limit_ms()
                  << " ms and was killed.\nIts standard output so far: "
                  << excerpt(outcome.out)
                  << "\nIts standard error so far: " << excerpt(outcome.err);
  }
  // status stays -1 when a signal ended the process, and signal stays 0 on a normal exit.
  if (WIFEXITED(wait_status))
    outcome.status = WEXITSTATUS(wait_status);
  else if (WIFSIGNALED(wait_status))
    outcome.signal = WTERMSIG(wait_status);
  return outcome;
}

void expect_outcome(const Outcome &outcome, const std::string &out,
                    const std::string &err, int status) {
  // Comparing sizes first shows two numbers for a size mismatch, where the full strings could be
  // huge.
  EXPECT_EQ(outcome.out.size(), out.size());
  EXPECT_TRUE(outcome.out == out)
      << "standard output: " << excerpt(outcome.out)
      << "\nexpected: " << excerpt(out);
  EXPECT_EQ(outcome.err, err);
  EXPECT_EQ(outcome.status, status);
  EXPECT_EQ(outcome.signal, 0);
}

Text lines_with_references(std::size_t at_least) {
  Text text;
  for (int line = 0; text.input.size() < at_least; ++line) {
    std::string number = std::to_string(line);
    text.input += "line " + number + ": %A%, 50% off\r\n";
    text.output += "line " + number + ": 1, 50% off\r\n";
  }
  return text;
}

TempDir::TempDir() {
  const char *tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/pctswap-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    fail("mkdtemp");
  path_ = pattern;
}

// FTW_DEPTH removes contents before their folder, and FTW_PHYS removes symbolic links rather than
// following them; failures are ignored.
TempDir::~TempDir() {
  ::nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::write(const std::string &name,
                           const std::string &content) const {
  // name may hold slashes, but the folders on the way must already exist.
  std::string path = path_ + "/" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    fail("fopen " + path);
  bool written =
      std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // fclose runs even after a short fwrite, so the FILE is always released before failing.
  if (std::fclose(file) != 0 || !written)
    fail("write " + path);
  return path;
}

} // namespace pctswap::e2e
