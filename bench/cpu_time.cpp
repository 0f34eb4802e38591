// Measures the processor time (user and system) of whole processes: runs
// each given command in turn, round after round, and prints the median for
// each. Taking turns spreads the machine's noise over all commands alike.
// Output goes to /dev/null.
// Usage: cpu_time ROUNDS COMMAND... (a command is one shell-free word list
// separated by a lone "--")
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs argv once and returns its user plus system time in seconds, or a
// negative number when it could not be run or failed.
double run_once(std::vector<char *> &argv) {
  pid_t child = fork();
  if (child < 0)
    return -1;
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
      _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cpu_time ROUNDS COMMAND [-- COMMAND]...\n");
    return 2;
  }
  int rounds = std::atoi(argv[1]);
  std::vector<std::vector<char *>> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0)
      commands.emplace_back();
    else
      commands.back().push_back(argv[i]);
  }
  for (std::vector<char *> &command : commands)
    command.push_back(nullptr);

  std::vector<std::vector<double>> times(commands.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      double seconds = run_once(commands[c]);
      if (seconds < 0) {
        std::fprintf(stderr, "cpu_time: %s failed\n", commands[c][0]);
        return 1;
      }
      times[c].push_back(seconds);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c)
    std::printf("%.9f\n", median(times[c]));
  return 0;
}
