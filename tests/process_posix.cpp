#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/d88_builder.h"
#include "tests/process.h"
#include "tests/temp_dir.h"

namespace {

std::string slurp(const std::string& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

const bool kHaveFifos = true;
const bool kHaveFileSizeLimit = true;
const bool kHaveSymlinks = true;
const char* const kOpenFilesDir = "/proc/self/fd";  // Linux
const char* const kNullDevice = "/dev/null";
const int kDirectoryOpenErrno = EISDIR;

ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const ProcessOptions& options) {
  std::vector<std::string> command = argv;
  if (options.fileSizeLimit) {
    // The limit and the ignored SIGXFSZ apply to the child alone: a shell
    // sets them and then becomes the program. ulimit counts 512-byte blocks.
    const std::string script = "ulimit -f " + std::to_string(*options.fileSizeLimit / 512) +
                               " && trap '' XFSZ && exec \"$@\"";
    command.insert(command.begin(), {"/bin/sh", "-c", script, "sh"});
  }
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
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t child = -1;
  std::fflush(nullptr);
  const int spawnError = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) throw std::runtime_error("cannot start " + command[0]);

  ProcessResult result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

FifoWriter::FifoWriter(const std::string& path, const std::string& bytes) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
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
