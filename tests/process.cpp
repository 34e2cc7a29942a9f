/*
 * Runs a program through fork and exec, waits for it, and returns its exit status or signal with
 * its output, which passes through two files in a temporary directory. A separate class forks a
 * process that feeds a FIFO, and its constructor and destructor share only that process's id.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/temp_dir.h"

namespace {

// A file that can't be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void startChild(const std::vector<std::string>& argv,
                             const std::filesystem::path& workDir, const ProcessOptions& options,
                             const std::string& outPath, const std::string& errPath) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The captures are opened before chdir, so their paths resolve against the parent's directory. A
  // failure here reaches the parent as exit status 127, not as an exception.
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(workDir.c_str()) != 0) {
    _exit(127);
  }
  if (options.fileSizeLimit) {
    // An ignored signal stays ignored across exec, so a write at the limit fails with EFBIG
    // instead of killing the program.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {static_cast<rlim_t>(*options.fileSizeLimit),
                          static_cast<rlim_t>(*options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  alarm(static_cast<unsigned>(options.timeoutSeconds));  // survives exec and kills a hang
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const ProcessOptions& options) {
  const TempDir captures;
  const std::string outPath = captures.file("stdout");
  const std::string errPath = captures.file("stderr");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) startChild(argv, workDir, options, outPath, errPath);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  ProcessResult result;
  // A program that exits with 3 gives exitStatus 3 and signal 0; one that the alarm kills keeps
  // exitStatus -1 and gives SIGALRM.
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
    // Bounds both waits: open blocks until a reader comes, and write blocks while the pipe is
    // full.
    alarm(kGiveUpSeconds);
    const int fd = open(path.c_str(), O_WRONLY);
    const bool written =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    _exit(written ? 0 : 1);
  }
}

FifoWriter::~FifoWriter() {
  // Until waitpid reaps it, even a finished child keeps its process id, so the kill can't hit
  // another process.
  kill(writer, SIGKILL);
  int status = 0;
  waitpid(writer, &status, 0);
}
