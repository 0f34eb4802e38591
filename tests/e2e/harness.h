// Runs pctswap as a whole process with an exact environment and keeps all it
// leaves behind: standard output, standard error and how the process ended.
//
// The program under test is named by the environment variable PCTSWAP_EXE,
// and PCTSWAP_LAUNCHER may name a command to run it through (such as wine),
// with its arguments separated by spaces.
//
// Each run has a time limit: a program that has not ended by then is killed
// with everything it started, and the test fails with what it had written.
// The limit is 10 seconds times PCTSWAP_TEST_TIME_SCALE, a number, which is
// 6 when unset and the program runs through a launcher (an emulator starts
// slowly), or 1.
#ifndef PCTSWAP_E2E_HARNESS_H
#define PCTSWAP_E2E_HARNESS_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pctswap::e2e {

struct Invocation {
  std::string program;                   // run instead of PCTSWAP_EXE if set
  std::vector<std::string> args;         // after the program's own name
  std::vector<std::string> env;          // the whole environment, in this order
  std::optional<std::string> stdin_data; // fed through a pipe if set
  std::string stdin_path = "/dev/null";  // otherwise
  std::optional<std::string> stdout_path; // otherwise captured through a pipe
  std::function<void()> in_child;         // runs in the child before exec
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1; // the exit status, or -1 when a signal ended the process
  int signal = 0;
  bool timed_out = false; // killed at the time limit; the test has failed
};

Outcome run(const Invocation &invocation);

// The time limit of one run, in milliseconds.
long time_limit_ms();

// True when the program runs through a launcher rather than directly.
bool launched();

// True when the program is a Windows build (its name ends in .exe), which
// runs here under Wine.
bool windows_program();

// Expects each part of the outcome as given. A long output that differs is
// not printed whole.
void expect_outcome(const Outcome &outcome, const std::string &out,
                    const std::string &err, int status);

// Many lines with references, and the program's output for them with A=1.
struct Text {
  std::string input;
  std::string output;
};
Text lines_with_references(std::size_t at_least);

// A folder of its own for a test's files, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  // Writes a file in the folder and returns its path.
  std::string write(const std::string &name, const std::string &content) const;

private:
  std::string path_;
};

} // namespace pctswap::e2e

#endif
