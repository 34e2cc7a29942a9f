// Runs a program as a child process, for the end-to-end tests: in a given
// working directory, with no standard input, capturing what it prints. This
// and what else differs between POSIX and Windows for the tests is here;
// process_posix.cpp and process_windows.cpp implement it.

#ifndef TESTS_CHILD_PROCESS_H_
#define TESTS_CHILD_PROCESS_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where the child's standard output goes.
enum class OutputTo {
  kCapture,   // its own file: ProcessResult::out
  kCombined,  // the same file as standard error: all of it in ProcessResult::out
  kFull,      // a device on which every write fails (kFullDevice)
  kClosed,    // nowhere: the descriptor is closed (needs kHaveClosedOutput)
  kTerminal,  // a pseudo-terminal, which standard error shares; all of it in
              // ProcessResult::out, the line ends as written (needs kHaveTerminals)
  kPipe,      // a pipe of one page, whose reader takes ProcessOptions::pipeReadBytes
              // into ProcessResult::out and then closes its end (needs kHaveSignals)
};

// ProcessOptions::pipeReadBytes that reads up to the first line feed, as
// `head -1` does.
constexpr int kFirstLine = -1;

struct ProcessOptions {
  std::optional<long> fileSizeLimit;     // bytes a file may grow to, rounded down to 512;
                                         // SIGXFSZ is ignored
  std::optional<unsigned> umask;         // the child's file-creation mask (POSIX)
  std::vector<std::string> environment;  // NAME=VALUE settings added to the child's
  OutputTo output = OutputTo::kCapture;
  // A child still running after this long is taken to hang and is killed;
  // nothing else in running it depends on time.
  int timeoutSeconds = 30;
  // kPipe: the bytes read before the reader closes its end (fewer when the
  // child ends first); 0 closes it before the child writes, as `| true`
  // does, and kFirstLine reads up to the first line feed.
  int pipeReadBytes = 0;
  int ignoredSignal = 0;      // the child starts with this signal ignored (needs kHaveSignals)
  bool unprivileged = false;  // the child runs as a user that file permissions bind:
                              // as this one, or as nobody when it is root
                              // (needs kHaveUnprivilegedRun)
};

struct ProcessResult {
  int exitStatus = -1;  // -1 when the process didn't exit by itself
  int signal = 0;       // the signal that ended it, if one did
  // Standard output and standard error. Console lines end in "\n" here; on
  // Windows the child must end them in "\r\n", and a line feed without its
  // carriage return shows as "[LF without CR]\n" so that no comparison passes.
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments argv[1..] in `workDir`. The arguments are
// UTF-8 on Windows, where the child gets them through the wide-character
// API, so that they may hold any character.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const ProcessOptions& options = {});

// What the platform offers the tests: FIFOs (FifoWriter), a file-size limit
// for a child (ProcessOptions::fileSizeLimit), symbolic links that a test
// may create, a closed standard output and pseudo-terminals for a child, a
// file-creation mask, a device that fails every write, a directory listing
// this process's open files (or nullptr), a null device (refused as a
// character device), the errno that opening a directory as a file gives, signals as
// POSIX has them (a pipe's closed reader, a child started with a signal
// ignored, the fault shim's signals), and a child run as an unprivileged user.
extern const bool kHaveFifos;
extern const bool kHaveFileSizeLimit;
extern const bool kHaveSymlinks;
extern const bool kHaveClosedOutput;
extern const bool kHaveTerminals;
extern const bool kHaveUmask;
extern const char* const kFullDevice;  // nullptr when there is none
extern const char* const kOpenFilesDir;
extern const char* const kNullDevice;
extern const int kDirectoryOpenErrno;
// What the tools say of an archive where they read none.
extern const char* const kNoArchivesText;
extern const bool kHaveSignals;
extern const bool kHaveUnprivilegedRun;
extern const bool kRunsAsRoot;
// File names are byte strings, any bytes but NUL and the slash (POSIX);
// Windows takes them as UTF-16.
extern const bool kPathsAreBytes;

// The ANSI code page of this process, which its children share (Windows:
// GetACP(), 932 under a Japanese locale, 1252 under a Western one); 0 on
// POSIX, which has none.
int ansiCodePage();

// Makes a FIFO at `path` that no process writes to. Needs kHaveFifos.
void makeFifo(const std::string& path);

// Makes a FIFO at `path` and writes `bytes` into it from a child process once
// a reader opens it, so that a test can hand a pipe to the code under test.
// The writer gives up after a few seconds; destruction ends and reaps it.
// Needs kHaveFifos.
class FifoWriter {
 public:
  FifoWriter(const std::string& path, const std::string& bytes);
  ~FifoWriter();
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  int writer = -1;  // the child's process id
};

#endif  // TESTS_CHILD_PROCESS_H_
