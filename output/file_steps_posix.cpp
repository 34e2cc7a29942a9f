#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "file_steps.h"

namespace {

// The signals that end a run from outside: the temporary file being written
// is removed first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The run's temporary files, for the signal handler: a file's path is
// copied into a free slot when the file is created, and the slot's
// `temporaryExists` is set, with the signals blocked, only while the file
// exists under that name. The handler reads them and calls unlink, nothing
// else that isn't async-signal-safe; the threads that write files take
// `slotsMutex` to change them.
char temporaryPath[kMostTemporaryFiles][PATH_MAX];
std::atomic<int> temporaryExists[kMostTemporaryFiles] = {};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");
std::mutex slotsMutex;
// A signal sent to the process may be handled on one thread while another
// creates a temporary file. `creating` counts the threads between a file's
// creation and its slot; the handler sets `ending`, waits for them, then
// removes what the slots hold. A thread that finds `ending` set before it
// creates its file creates none (the two are sequentially consistent:
// either the handler sees the thread counted and waits for it to fill its
// slot, or the thread sees the flag), and one that finds it set once its
// file is in a slot removes the file itself.
std::atomic<int> ending{0};
std::atomic<int> creating{0};
constexpr int kCreationWaits = 1000;  // of a millisecond each

extern "C" void removeTemporaryAndEnd(int signal) {
  ending.store(1);
  for (int wait = 0; wait < kCreationWaits && creating.load() != 0; ++wait) {
    const struct timespec millisecond = {0, 1000000};
    ::nanosleep(&millisecond, nullptr);
  }
  for (int slot = 0; slot < kMostTemporaryFiles; ++slot) {
    if (temporaryExists[slot].load() != 0) ::unlink(temporaryPath[slot]);
  }
  // End as the signal would have: the default action, taken as soon as the
  // handler returns and the signal is unblocked.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Sets up the handler, once (whichever thread comes first), for each
// ending signal that isn't ignored.
void handleEndingSignals() {
  static const bool handled = [] {
    for (const int signal : kEndingSignals) {
      struct sigaction current = {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
      struct sigaction handler = {};
      handler.sa_handler = removeTemporaryAndEnd;
      sigemptyset(&handler.sa_mask);
      for (const int other : kEndingSignals) sigaddset(&handler.sa_mask, other);
      ::sigaction(signal, &handler, nullptr);
    }
    return true;
  }();
  (void)handled;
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

// Forgets the temporary file `path`, which has gone or has its name now.
void forgetTemporary(const char* path) {
  const std::lock_guard<std::mutex> lock(slotsMutex);
  for (int slot = 0; slot < kMostTemporaryFiles; ++slot) {
    if (temporaryExists[slot].load(std::memory_order_relaxed) != 0 &&
        std::strcmp(path, temporaryPath[slot]) == 0) {
      temporaryExists[slot].store(0, std::memory_order_release);
      return;
    }
  }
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

int writeNewFile(const char* path, const WholeFileContent& content, int mode, Flush flush) {
  if (std::strlen(path) >= PATH_MAX) return ENAMETOOLONG;
  handleEndingSignals();
  int fd = -1;
  {
    const EndingSignalsBlocked blocked;
    const std::lock_guard<std::mutex> lock(slotsMutex);
    int slot = 0;
    while (slot < kMostTemporaryFiles &&
           temporaryExists[slot].load(std::memory_order_relaxed) != 0) {
      ++slot;
    }
    if (slot == kMostTemporaryFiles) return EMFILE;
    creating.fetch_add(1);
    // Once an ending signal is being handled no file is created: the
    // handler may have waited for the threads creating files already, and
    // the process may end before this one could remove what it made.
    if (ending.load() != 0) {
      creating.fetch_sub(1);
      return EINTR;
    }
    // O_EXCL with O_CREAT refuses any existing name, a dangling link too.
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode < 0 ? 0666 : 0600);
    const int openError = errno;
    if (fd >= 0) {
      std::strcpy(temporaryPath[slot], path);
      temporaryExists[slot].store(1);
    }
    const bool endingNow = ending.load() != 0;
    if (fd >= 0 && endingNow) {
      // An ending signal is being handled on another thread.
      ::unlink(path);
      temporaryExists[slot].store(0);
      ::close(fd);
    }
    creating.fetch_sub(1);
    if (fd < 0) return openError;
    if (endingNow) return EINTR;
  }
  int error = 0;
  // The umask has no say over the bits of the file being replaced.
  if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
  const AppendBytes append = [&](const std::uint8_t* data, std::size_t length) {
    std::size_t written = 0;
    while (written < length && error == 0) {
      const ssize_t got = ::write(fd, data + written, length - written);
      if (got > 0) {
        written += static_cast<std::size_t>(got);
      } else if (got < 0 && errno != EINTR) {
        error = errno;
      }
    }
    return error == 0;
  };
  if (error == 0 && !content(append) && error == 0) error = ECANCELED;
  // Before the rename: a file system that doesn't order the two could
  // otherwise leave the name on an empty file after a power loss. Started
  // only, the writes go on while the next files are written; a file system
  // that can't start them (EINVAL, ENOSYS) leaves them all to flushFile().
  if (error == 0 && flush == Flush::kNow && ::fsync(fd) != 0) error = errno;
  if (error == 0 && flush == Flush::kStarted) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) removeFile(path);
  return error;
}

int flushFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  int error = ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int moveFile(const char* from, const char* to, bool replace) {
  const EndingSignalsBlocked blocked;
  if (replace) {
    if (std::rename(from, to) != 0) return errno;
  } else if (const int error = moveWithoutReplacing(from, to); error != 0) {
    return error;
  }
  forgetTemporary(from);
  return 0;
}

void removeFile(const char* path) {
  const EndingSignalsBlocked blocked;
  ::unlink(path);
  forgetTemporary(path);
}

std::string errorText(int error) { return std::strerror(error); }
