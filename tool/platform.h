// What d88cut needs of the operating system beyond standard C++: files
// created new and renamed over others, the reasons when that fails, the
// standard streams kept in their places, and Japanese text that the console
// can show. Implemented once per platform (platform_posix.cpp,
// platform_windows.cpp).

#ifndef TOOL_PLATFORM_H_
#define TOOL_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Paths are UTF-8 on Windows (files are looked at, created, renamed and
// removed by their UTF-16 names there) and bytes as they are on POSIX. An
// error is an errno value, or on Windows the negated system error code of a
// step that errno can't name; errorText() says what it means.

// What is at an output's name before it is replaced.
struct ExistingFile {
  bool regular = false;  // a regular file (a link there is not followed)
  int mode = -1;         // its permission bits, when it is one
  int writeError = 0;    // when it is one that this user could not write in
                         // place (access(W_OK) fails; on Windows, it is
                         // read-only): that errno
};

// Looks at what `path` names now; nothing there gives the defaults.
ExistingFile existingFile(const char* path);

// Creates the file `path`, which must not exist yet under any kind of name (a
// link there is not followed), with the permission bits `mode`, or when
// `mode` is negative those a plain create gives (0666 less the umask on
// POSIX; Windows has none); writes the `length` bytes at `data`, flushes
// them to the device (fsync, FlushFileBuffers) and closes it. Returns 0, or
// the error of the step that failed; a file that was created is then removed
// again. EEXIST means the name is taken.
// From its creation until replaceFile() or removeFile() is called with
// `path`, the file is the run's temporary file: a SIGINT, SIGTERM or SIGHUP
// then removes it and ends the process with that signal, as the signal would
// have without it (a signal ignored when the process started stays ignored).
int writeNewFile(const char* path, const std::uint8_t* data, std::size_t length, int mode);

// Gives the file `from` the name `to` in one step, replacing what `to` names
// (a file, a symbolic link, a FIFO), though not a directory (EISDIR), and on
// Windows writes the change through to the disk before it returns. Returns
// 0 or an error; `from` is left where it was on failure.
int replaceFile(const char* from, const char* to);

// Removes the file `path`, if it can.
void removeFile(const char* path);

// What `error`, as the functions above return it, means: the C library's
// text for an errno value, the system's own (FormatMessageW, in English
// where the system has it) for a Windows error code.
std::string errorText(int error);

// Prepares the standard streams: a standard stream whose descriptor is
// closed gets the null device, so that no file opened later takes its place
// and receives console text. Also takes the locale's character set from the
// environment, and on POSIX writes standard output a line at a time when it
// is a regular file, so that a signal that ends the run loses none of the
// lines printed before it. Returns whether standard output was closed.
bool prepareStandardStreams();

// Writes `line`, Shift_JIS text ending in a line feed, to `stream`: converted
// to what the console shows when the stream is a terminal that would show
// the bytes as garbage (UTF-8 on a UTF-8 terminal, UTF-16 through the console
// API on Windows), otherwise as the bytes themselves.
void writeShiftJisLine(std::FILE* stream, const char* line);

#endif  // TOOL_PLATFORM_H_
