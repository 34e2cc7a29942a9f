// A fault-injection shim for the end-to-end tests, loaded into d88cut with
// LD_PRELOAD: the Nth call of write() to a file other than standard output
// and standard error (N from D88_SHIM_SIGNAL_AT_WRITE) writes
// half of its bytes and then sends the process the signal D88_SHIM_SIGNAL, as
// a user or the system would while a slow write is under way. If the process
// lives on, that write returns the half it wrote. Other writes, and every
// write without the two settings, pass straight through.
// With D88_SHIM_FAIL_FSYNC every fsync() fails with EIO; with
// D88_SHIM_GROW_AT_PREAD=PATH the first pread() appends a byte to PATH
// first, as another program writing the file meanwhile would.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" ssize_t write(int fd, const void* data, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const auto realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static const char* const at = std::getenv("D88_SHIM_SIGNAL_AT_WRITE");
  static const char* const signal = std::getenv("D88_SHIM_SIGNAL");
  static int calls = 0;
  if (at == nullptr || signal == nullptr || fd == STDOUT_FILENO || fd == STDERR_FILENO ||
      ++calls != std::atoi(at) || count < 2) {
    return realWrite(fd, data, count);
  }
  const ssize_t got = realWrite(fd, data, count / 2);
  kill(getpid(), std::atoi(signal));
  return got;
}

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto realFsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (std::getenv("D88_SHIM_FAIL_FSYNC") == nullptr) return realFsync(fd);
  errno = EIO;
  return -1;
}

namespace {

void growOnce() {
  static bool grown = false;
  const char* const path = std::getenv("D88_SHIM_GROW_AT_PREAD");
  if (path == nullptr || grown) return;
  grown = true;
  const int fd = open(path, O_WRONLY | O_APPEND);
  if (fd < 0) return;
  const char byte = 0;
  if (write(fd, &byte, 1) != 1) errno = EIO;
  close(fd);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* data, size_t count, off_t offset) {
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static const auto realPread = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
  growOnce();
  return realPread(fd, data, count, offset);
}

extern "C" ssize_t pread64(int fd, void* data, size_t count, off_t offset) {
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static const auto realPread = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
  growOnce();
  return realPread(fd, data, count, offset);
}
