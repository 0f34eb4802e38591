// Measures whole processes side by side: runs the given commands in turn,
// round after round, and prints for each command, one line each, the
// medians of its wall time and processor time (user and system) in seconds
// and of its peak resident memory in KiB. Taking turns spreads the machine's
// noise over all commands alike; the first round only warms up.
//
// Each command's standard output goes through a pipe to a reading process
// that throws it away, as in a user's pipeline. The peak memory is the
// high-water mark that the kernel reports for the program just before it
// exits; unlike getrusage's, it leaves out the memory of the process that
// started it, which fork copied.
//
// Usage: alternate [-i INPUT] [-e ENTRIES]... ROUNDS COMMAND [-- COMMAND]...
// A command is a list of words run without a shell, which may begin with
// -e ENTRIES of its own. -i gives every command INPUT as its standard input
// (/dev/null otherwise). The commands' environment is exactly the entries,
// one a line, of the -e files given for all and of their own, or, with no
// -e file at all, the environment of alternate.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Sample {
  double wall = 0;
  double cpu = 0;
  double peak_kib = 0;
};

double seconds(const timeval &time) {
  return double(time.tv_sec) + double(time.tv_usec) * 1e-6;
}

double now() {
  timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// VmHWM of a process, in KiB, or -1.
double high_water_mark(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atof(line.c_str() + 6);
  return -1;
}

// Reads a pipe to its end in a process of its own.
pid_t start_reader(const int pipe_ends[2]) {
  pid_t reader = fork();
  if (reader == 0) {
    close(pipe_ends[1]);
    int fd = pipe_ends[0];
    static char buffer[1 << 16];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) != 0)
      if (count < 0 && errno != EINTR)
        _exit(1);
    _exit(0);
  }
  return reader;
}

// Runs the command once under ptrace, which stops it as it exits so that
// its memory can be read. Returns false when it could not be run or did not
// exit with status 0.
bool run_once(std::vector<char *> &argv, char **env, const char *input,
              Sample &sample) {
  int out[2];
  if (pipe(out) != 0)
    return false;
  double start = now();
  pid_t reader = start_reader(out);
  pid_t child = fork();
  if (child == 0) {
    int in = open(input, O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(out[1], STDOUT_FILENO) < 0 ||
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
      _exit(127);
    close(out[0]);
    close(out[1]);
    execvpe(argv[0], argv.data(), env);
    _exit(127);
  }
  close(out[0]);
  close(out[1]);
  if (reader < 0 || child < 0)
    return false;
  int status;
  rusage usage;
  for (;;) {
    if (wait4(child, &status, 0, &usage) != child)
      return false;
    if (!WIFSTOPPED(status))
      break;
    int signal = WSTOPSIG(status);
    if (signal == SIGTRAP && status >> 16 == PTRACE_EVENT_EXIT) {
      sample.peak_kib = high_water_mark(child);
      signal = 0;
    } else if (signal == SIGTRAP) { // the stop after exec
      ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT);
      signal = 0;
    }
    ptrace(PTRACE_CONT, child, nullptr, signal);
  }
  int reader_status;
  waitpid(reader, &reader_status, 0);
  sample.wall = now() - start;
  sample.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

// Adds the lines of a file to entries. Returns false when it cannot be read.
bool read_entries(const char *path, std::vector<std::string> &entries) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);)
    entries.push_back(line);
  return !file.bad() && file.eof();
}

// A command to run, with its environment.
struct Command {
  std::vector<char *> argv;
  std::vector<std::string> entries;
  std::vector<char *> env;
};

int main(int argc, char **argv) {
  const char *input = "/dev/null";
  std::vector<std::string> shared_entries;
  bool own_environment = false;
  int arg = 1;
  for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
    if (std::strcmp(argv[arg], "-i") == 0) {
      input = argv[arg + 1];
    } else if (std::strcmp(argv[arg], "-e") == 0 &&
               read_entries(argv[arg + 1], shared_entries)) {
      own_environment = true;
    } else {
      std::fprintf(stderr, "alternate: cannot use %s %s\n", argv[arg],
                   argv[arg + 1]);
      return 2;
    }
  }
  if (argc - arg < 2) {
    std::fprintf(stderr, "usage: alternate [-i INPUT] [-e ENTRIES]... ROUNDS "
                         "COMMAND [-- COMMAND]...\n");
    return 2;
  }
  int rounds = std::atoi(argv[arg++]);
  std::vector<Command> commands(1);
  for (; arg < argc; ++arg) {
    Command &command = commands.back();
    if (std::strcmp(argv[arg], "--") == 0) {
      commands.emplace_back();
    } else if (command.argv.empty() && std::strcmp(argv[arg], "-e") == 0 &&
               arg + 1 < argc) {
      if (!read_entries(argv[++arg], command.entries)) {
        std::fprintf(stderr, "alternate: cannot read %s\n", argv[arg]);
        return 2;
      }
      own_environment = true;
    } else {
      command.argv.push_back(argv[arg]);
    }
  }
  for (Command &command : commands) {
    command.argv.push_back(nullptr);
    command.entries.insert(command.entries.begin(), shared_entries.begin(),
                           shared_entries.end());
    for (std::string &entry : command.entries)
      command.env.push_back(entry.data());
    command.env.push_back(nullptr);
  }

  std::vector<std::vector<Sample>> samples(commands.size());
  for (int round = 0; round <= rounds; ++round) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      Command &command = commands[c];
      Sample sample;
      if (!run_once(command.argv,
                    own_environment ? command.env.data() : environ, input,
                    sample)) {
        std::fprintf(stderr, "alternate: %s failed\n", command.argv[0]);
        return 1;
      }
      if (round != 0)
        samples[c].push_back(sample);
    }
  }
  for (const std::vector<Sample> &taken : samples) {
    std::vector<double> wall, cpu, peak;
    for (const Sample &sample : taken) {
      wall.push_back(sample.wall);
      cpu.push_back(sample.cpu);
      peak.push_back(sample.peak_kib);
    }
    std::printf("%.6f %.6f %.0f\n", median(wall), median(cpu), median(peak));
  }
  return 0;
}
