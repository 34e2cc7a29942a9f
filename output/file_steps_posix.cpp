#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_steps.h"

namespace {

// The signals that end a run from outside: the temporary file being written
// is removed first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The run's temporary file, for the signal handler: its path is copied here
// before the file is created, and `temporaryExists` is set, with the signals
// blocked, only while the file exists under that name. The handler reads
// them and calls unlink, nothing else that isn't async-signal-safe.
char temporaryPath[PATH_MAX];
volatile std::sig_atomic_t temporaryExists = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
  if (temporaryExists != 0) ::unlink(temporaryPath);
  // End as the signal would have: the default action, taken as soon as the
  // handler returns and the signal is unblocked.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Sets up the handler, once, for each ending signal that isn't ignored.
void handleEndingSignals() {
  static bool handled = false;
  if (handled) return;
  handled = true;
  for (const int signal : kEndingSignals) {
    struct sigaction current = {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction handler = {};
    handler.sa_handler = removeTemporaryAndEnd;
    sigemptyset(&handler.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&handler.sa_mask, other);
    ::sigaction(signal, &handler, nullptr);
  }
}

// Blocks the ending signals for as long as it lives, so that the temporary
// file and what the handler knows of it change together.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kEndingSignals) sigaddset(&signals, signal);
    ::sigprocmask(SIG_BLOCK, &signals, &previous);
  }
  ~EndingSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous;
};

bool isTemporary(const char* path) {
  return temporaryExists != 0 && std::strcmp(path, temporaryPath) == 0;
}

// Gives `from` the name `to` unless `to` is taken. renameat2 refuses a
// taken name in the same step; on a file system that can't (EINVAL), a hard
// link does, and the old name is then removed.
int moveWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from, to) != 0) return errno;
  ::unlink(from);
  return 0;
}

}  // namespace

ExistingFile existingFile(const char* path) {
  ExistingFile existing;
  struct stat status;
  if (::lstat(path, &status) != 0) return existing;
  existing.present = true;
  if (!S_ISREG(status.st_mode)) return existing;
  existing.regular = true;
  existing.mode = static_cast<int>(status.st_mode & 0777);
  if (::access(path, W_OK) != 0) existing.writeError = errno;
  return existing;
}

int writeNewFile(const char* path, const std::uint8_t* data, std::size_t length, int mode) {
  if (std::strlen(path) >= sizeof temporaryPath) return ENAMETOOLONG;
  handleEndingSignals();
  int fd = -1;
  {
    const EndingSignalsBlocked blocked;
    // O_EXCL with O_CREAT refuses any existing name, a dangling link too.
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode < 0 ? 0666 : 0600);
    if (fd < 0) return errno;
    std::strcpy(temporaryPath, path);
    temporaryExists = 1;
  }
  int error = 0;
  // The umask has no say over the bits of the file being replaced.
  if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
  std::size_t written = 0;
  while (written < length && error == 0) {
    const ssize_t got = ::write(fd, data + written, length - written);
    if (got > 0) {
      written += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      error = errno;
    }
  }
  // Before the rename: a file system that doesn't order the two could
  // otherwise leave the name on an empty file after a power loss.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) removeFile(path);
  return error;
}

int moveFile(const char* from, const char* to, bool replace) {
  const EndingSignalsBlocked blocked;
  if (replace) {
    if (std::rename(from, to) != 0) return errno;
  } else if (const int error = moveWithoutReplacing(from, to); error != 0) {
    return error;
  }
  if (isTemporary(from)) temporaryExists = 0;
  return 0;
}

void removeFile(const char* path) {
  const EndingSignalsBlocked blocked;
  ::unlink(path);
  if (isTemporary(path)) temporaryExists = 0;
}

std::string errorText(int error) { return std::strerror(error); }
