// The program on streams that a parent may hand it: standard output and
// error in non-blocking mode. (windows_stream_test.cpp has the streams that
// only Windows has.)
#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace pctswap::e2e {
namespace {

using namespace std::string_literals;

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

} // namespace
} // namespace pctswap::e2e
