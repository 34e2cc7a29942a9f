// The operating system's steps that writeWholeFile() is made of, written
// once per platform (file_steps_posix.cpp, file_steps_windows.cpp). An error
// is an errno value, or on Windows the negated system error code of a step
// that errno can't name; errorText() says what it means.

#ifndef OUTPUT_FILE_STEPS_H_
#define OUTPUT_FILE_STEPS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "output/whole_file.h"

// What is at an output's name before it is replaced.
struct ExistingFile {
  bool present = false;  // anything at all, a dangling link too
  bool regular = false;  // a regular file (a link there is not followed)
  int mode = -1;         // its permission bits, when it is one
  int writeError = 0;    // when it is one that this user could not write in
                         // place (access(W_OK) fails; on Windows, it is
                         // read-only): that errno
};

// Looks at what `path` names now; nothing there gives the defaults.
ExistingFile existingFile(const char* path);

// How writeNewFile() leaves the bytes: on the device (fsync,
// FlushFileBuffers), or on their way there, the device's writes begun where
// the system can begin them alone (Linux), so that flushFile() of many
// files in turn waits for writes that overlap.
enum class Flush { kNow, kStarted };

// The most temporary files that may exist at once (writeNewFile() refuses
// one more with EMFILE).
constexpr int kMostTemporaryFiles = 64;

// Creates the file `path`, which must not exist yet under any kind of name (a
// link there is not followed), with the permission bits `mode`, or when
// `mode` is negative those a plain create gives (0666 less the umask on
// POSIX; Windows has none); writes the bytes `content` supplies in pieces
// through the AppendBytes it is given, flushes them as `flush` says and
// closes it. Returns 0, or the error of the step that failed (ECANCELED
// when `content` returned false, abandoning the file); a file that was
// created is then removed again. EEXIST means the name is taken.
// From its creation until moveFile() or removeFile() is called with `path`,
// the file is one of the run's temporary files: a SIGINT, SIGTERM or SIGHUP
// then removes them and ends the process with that signal, as the signal
// would have without them (a signal ignored when the process started stays
// ignored).
int writeNewFile(const char* path, const WholeFileContent& content, int mode,
                 Flush flush = Flush::kNow);

// Brings the bytes of the file `path`, written with Flush::kStarted, to the
// device. Returns 0 or an error.
int flushFile(const char* path);

// Gives the file `from` the name `to` in one step. With `replace`, what `to`
// names (a file, a symbolic link, a FIFO), though not a directory (EISDIR),
// is replaced; without it a taken name is EEXIST. On Windows the change is
// written through to the disk before it returns. Returns 0 or an error;
// `from` is left where it was on failure.
int moveFile(const char* from, const char* to, bool replace);

// Removes the file `path`, if it can.
void removeFile(const char* path);

// What `error`, as the functions above return it, means: the C library's
// text for an errno value, the system's own (FormatMessageW, in English
// where the system has it) for a Windows error code.
std::string errorText(int error);

#endif  // OUTPUT_FILE_STEPS_H_
