#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "d88_builder.h"
#include "temp_dir.h"

namespace {

std::string slurp(const std::string& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The account that an unprivileged child runs as when the tests run as root.
constexpr const char* kNobody = "65534";

bool runsAsRoot() { return geteuid() == 0; }

// Reads from the pipe `fd` as ProcessOptions::pipeReadBytes says, until the
// child closes its end (a child that hangs is killed by its HangGuard).
std::string readPipe(int fd, int limit) {
  std::string taken;
  for (;;) {
    if (limit == kFirstLine ? taken.find('\n') != std::string::npos
                            : taken.size() >= static_cast<std::size_t>(limit)) {
      break;
    }
    char chunk[4096];
    const std::size_t want =
        limit == kFirstLine
            ? sizeof chunk
            : std::min(sizeof chunk, static_cast<std::size_t>(limit) - taken.size());
    const ssize_t got = read(fd, chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    taken.append(chunk, static_cast<std::size_t>(got));
  }
  // head keeps the whole block it read, but passes on only its first line.
  if (limit == kFirstLine && taken.find('\n') != std::string::npos) {
    taken.resize(taken.find('\n') + 1);
  }
  return taken;
}

// Kills the child if it still runs at the deadline: the one use of a clock
// in running a child, which only a child that hangs meets. Everything else
// waits for the child's own doing (its end, its closing the pipe), so that
// no result depends on how fast the machine runs.
class HangGuard {
 public:
  HangGuard(pid_t child, std::chrono::steady_clock::time_point deadline)
      : thread([this, child, deadline] {
          std::unique_lock<std::mutex> lock(mutex);
          if (!wakeUp.wait_until(lock, deadline, [this] { return ended; })) {
            kill(child, SIGKILL);
          }
        }) {}
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
  // The child has ended, and is not reaped yet, so that its process ID
  // can't be another's when the guard kills.
  void childEnded() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ended = true;
    }
    wakeUp.notify_one();
    if (thread.joinable()) thread.join();
  }
  ~HangGuard() { childEnded(); }

 private:
  std::mutex mutex;
  std::condition_variable wakeUp;
  bool ended = false;
  std::thread thread;  // last, so that it starts once the rest is made
};

}  // namespace

const bool kHaveFifos = true;
const bool kHaveFileSizeLimit = true;
const bool kHaveSymlinks = true;
const bool kHaveClosedOutput = true;
const bool kHaveTerminals = true;
const bool kHaveUmask = true;
const char* const kFullDevice = "/dev/full";        // Linux
const char* const kOpenFilesDir = "/proc/self/fd";  // Linux
const char* const kNullDevice = "/dev/null";
const char* const kNoArchivesText = "this build reads no archives: unpack it first";
const int kDirectoryOpenErrno = EISDIR;
const bool kHaveSignals = true;
const bool kHaveUnprivilegedRun = !runsAsRoot() || access("/usr/bin/setpriv", X_OK) == 0;
const bool kRunsAsRoot = runsAsRoot();
const bool kPathsAreBytes = true;

int ansiCodePage() { return 0; }

ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const ProcessOptions& options) {
  std::vector<std::string> command = argv;
  // The limits and the mask apply to the child alone: a shell sets them and
  // then becomes the program. ulimit counts 512-byte blocks.
  std::string script;
  if (options.fileSizeLimit) {
    script += "ulimit -f " + std::to_string(*options.fileSizeLimit / 512) + " && trap '' XFSZ && ";
  }
  if (options.umask) {
    char mask[16];
    std::snprintf(mask, sizeof mask, "%03o", *options.umask);
    script += std::string("umask ") + mask + " && ";
  }
  if (options.ignoredSignal != 0) {
    script += "trap '' " + std::to_string(options.ignoredSignal) + " && ";
  }
  std::string exec = "exec ";
  if (options.unprivileged && runsAsRoot()) {
    exec += std::string("/usr/bin/setpriv --reuid=") + kNobody + " --regid=" + kNobody +
            " --clear-groups ";
  }
  if (!script.empty() || exec != "exec ")
    command.insert(command.begin(), {"/bin/sh", "-c", script + exec + "\"$@\"", "sh"});
  // A setting of the options replaces the one this process has.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited = *entry;
    const std::string name = inherited.substr(0, inherited.find('=') + 1);
    bool replaced = false;
    for (const std::string& setting : options.environment) {
      replaced = replaced || setting.rfind(name, 0) == 0;
    }
    if (!replaced) environment.push_back(inherited);
  }
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // posix_spawn, unlike fork, doesn't copy the page tables of a test process
  // that runs under AddressSanitizer.
  const TempDir captures;
  const std::string outPath = captures.file("stdout");
  const std::string errPath = captures.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int terminal = -1;
  int terminalSide = -1;
  int pipeEnds[2] = {-1, -1};
  if (options.output == OutputTo::kPipe) {
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    // One page: a child that writes more than that after the reader has gone
    // surely finds the pipe closed.
    fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
    // A reader that reads nothing (`| true`) is gone before the child starts,
    // so that even a write the pipe could hold finds it closed.
    if (options.pipeReadBytes == 0) {
      close(pipeEnds[0]);
      pipeEnds[0] = -1;
    }
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  } else if (options.output == OutputTo::kTerminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminalSide = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    // Line feeds stay line feeds, as a file would have them.
    termios settings;
    tcgetattr(terminalSide, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminalSide, TCSANOW, &settings);
    posix_spawn_file_actions_adddup2(&actions, terminalSide, 1);
    posix_spawn_file_actions_adddup2(&actions, terminalSide, 2);
  } else {
    switch (options.output) {
      case OutputTo::kCombined:
      case OutputTo::kCapture:
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        break;
      case OutputTo::kFull:
        posix_spawn_file_actions_addopen(&actions, 1, kFullDevice, O_WRONLY, 0);
        break;
      default:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    }
    if (options.output == OutputTo::kCombined) {
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
  }
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t child = -1;
  std::fflush(nullptr);
  const int spawnError = posix_spawn(&child, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (terminalSide >= 0) close(terminalSide);
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (spawnError != 0) throw std::runtime_error("cannot start " + command[0]);

  ProcessResult result;
  HangGuard guard(child,
                  std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds));
  if (pipeEnds[0] >= 0) {
    if (options.pipeReadBytes != 0) result.out = readPipe(pipeEnds[0], options.pipeReadBytes);
    close(pipeEnds[0]);
  }
  // Waits for the end without reaping, then lets the guard go, then reaps.
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) throw std::runtime_error("waitid failed");
  }
  guard.childEnded();
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (terminal >= 0) {
    // What the child wrote waits in the terminal; once it is read, the
    // closed far side gives an error.
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(terminal, chunk, sizeof chunk)) > 0) {
      result.out.append(chunk, static_cast<std::size_t>(got));
    }
    close(terminal);
    return result;
  }
  if (options.output != OutputTo::kPipe && std::filesystem::exists(outPath)) {
    result.out = slurp(outPath);
  }
  if (std::filesystem::exists(errPath)) result.err = slurp(errPath);
  return result;
}

void makeFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
}

FifoWriter::FifoWriter(const std::string& path, const std::string& bytes) {
  makeFifo(path);
  std::fflush(nullptr);
  writer = fork();
  if (writer < 0) throw std::runtime_error("fork failed");
  if (writer == 0) {
    constexpr unsigned kGiveUpSeconds = 10;
    alarm(kGiveUpSeconds);
    const int fd = open(path.c_str(), O_WRONLY);
    const bool written =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    _exit(written ? 0 : 1);
  }
}

FifoWriter::~FifoWriter() {
  kill(writer, SIGKILL);
  int status = 0;
  waitpid(writer, &status, 0);
}
