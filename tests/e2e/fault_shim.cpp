// A library preloaded into the program under test (LD_PRELOAD) that makes
// its input file or its standard output fail as a failing disk or a network
// share would.
//
// read(2) on the file named by PCTSWAP_FAULT_FILE delivers the first
// PCTSWAP_FAULT_AFTER bytes, if that is set, in as many reads as the program
// asks for, and then fails with EIO. With PCTSWAP_FAULT_CLOSE set, close(2) of
// the file closes it and then reports EIO, as close may for a write-back cache
// that could not be flushed. The file is known by its device and inode rather
// than its name, so that the path the program was given does not matter.
//
// write(2) on standard output, with PCTSWAP_FAULT_WRITE_AFTER set, takes the
// first PCTSWAP_FAULT_WRITE_AFTER bytes, cutting short the write that goes
// past them; the next write fails with EIO, once, and every later one goes
// through, so that whatever the program writes after the failure shows.
//
// Every other call goes to the system untouched.
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Fault {
  bool armed = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool read_fails = false;
  unsigned long long after = 0; // bytes delivered before the failure
  unsigned long long delivered = 0;
  bool close_fails = false;
};

Fault &fault() {
  static Fault configured = [] {
    Fault f;
    const char *path = std::getenv("PCTSWAP_FAULT_FILE");
    const char *after = std::getenv("PCTSWAP_FAULT_AFTER");
    struct stat info;
    if (path == nullptr || ::stat(path, &info) != 0)
      return f;
    f.armed = true;
    f.device = info.st_dev;
    f.inode = info.st_ino;
    f.read_fails = after != nullptr;
    if (f.read_fails)
      f.after = std::strtoull(after, nullptr, 10);
    f.close_fails = std::getenv("PCTSWAP_FAULT_CLOSE") != nullptr;
    return f;
  }();
  return configured;
}

bool is_faulty_file(int fd) {
  const Fault &f = fault();
  struct stat info;
  return f.armed && ::fstat(fd, &info) == 0 && info.st_dev == f.device &&
         info.st_ino == f.inode;
}

ssize_t system_read(int fd, void *buffer, size_t size) {
  return ::syscall(SYS_read, fd, buffer, size);
}

struct OutputFault {
  bool armed = false;
  unsigned long long after = 0; // bytes taken before the failure
  unsigned long long taken = 0;
};

OutputFault &output_fault() {
  static OutputFault configured = [] {
    OutputFault f;
    if (const char *after = std::getenv("PCTSWAP_FAULT_WRITE_AFTER")) {
      f.armed = true;
      f.after = std::strtoull(after, nullptr, 10);
    }
    return f;
  }();
  return configured;
}

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t size) {
  Fault &f = fault();
  if (!f.read_fails || !is_faulty_file(fd))
    return system_read(fd, buffer, size);
  if (f.delivered >= f.after) {
    errno = EIO;
    return -1;
  }
  if (size > f.after - f.delivered)
    size = static_cast<size_t>(f.after - f.delivered);
  ssize_t count = system_read(fd, buffer, size);
  if (count > 0)
    f.delivered += static_cast<unsigned long long>(count);
  return count;
}

extern "C" int close(int fd) {
  bool fails = fault().close_fails && is_faulty_file(fd);
  int result = static_cast<int>(::syscall(SYS_close, fd));
  if (fails && result == 0) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" ssize_t write(int fd, const void *buffer, size_t size) {
  OutputFault &f = output_fault();
  if (!f.armed || fd != STDOUT_FILENO)
    return ::syscall(SYS_write, fd, buffer, size);
  if (f.taken == f.after) {
    f.armed = false;
    errno = EIO;
    return -1;
  }
  if (size > f.after - f.taken)
    size = static_cast<size_t>(f.after - f.taken);
  ssize_t count = ::syscall(SYS_write, fd, buffer, size);
  if (count > 0)
    f.taken += static_cast<unsigned long long>(count);
  return count;
}
