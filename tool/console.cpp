#include "tool/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "tool/platform.h"

namespace {

// The errno of the first failed write to standard output, 0 while none has.
int outputError = 0;

void noteOutputResult(bool failed) {
  if (failed && outputError == 0) outputError = errno != 0 ? errno : EIO;
}

}  // namespace

void initConsole() {
  if (prepareStandardStreams()) outputError = EBADF;
}

void printLine(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  errno = 0;
  noteOutputResult(std::vprintf(format, args) < 0);
  va_end(args);
}

void printShiftJisLine(std::FILE* stream, const char* line) {
  errno = 0;
  if (stream != stdout) noteOutputResult(std::fflush(stdout) != 0);
  writeShiftJisLine(stream, line);
  if (stream == stdout) noteOutputResult(std::ferror(stdout) != 0);
}

void warn(const char* format, ...) {
  // Standard output is buffered and standard error is not: without the flush
  // a log of both would show every warning before the lines it follows.
  errno = 0;
  noteOutputResult(std::fflush(stdout) != 0);
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

bool finishConsole() {
  errno = 0;
  noteOutputResult(std::fflush(stdout) != 0 || std::ferror(stdout) != 0);
  if (outputError == 0) return true;
  std::fprintf(stderr, "cannot write to standard output: %s\n", std::strerror(outputError));
  return false;
}
