#include "console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"
#include "text/unicode_text.h"

namespace {

// The errno of the first failed write to standard output, 0 while none has.
int outputError = 0;

std::string formatted(const char* format, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  if (size <= 0) return "";
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();  // the terminating zero
  return text;
}

void noteOutputResult(bool failed) {
  if (failed && outputError == 0) outputError = errno != 0 ? errno : EIO;
}

}  // namespace

void initConsole() {
  if (prepareStandardStreams()) outputError = EBADF;
}

// The lines go through writeText(), which shows the file names in them
// right on a Windows console too.
void printLine(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  errno = 0;
  noteOutputResult(!writeText(stdout, text));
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
  const std::string text = formatted(format, args);
  va_end(args);
  writeText(stderr, text);
  std::fflush(stderr);  // the Windows C runtime buffers a write to it
}

bool finishConsole() {
  errno = 0;
  noteOutputResult(std::fflush(stdout) != 0 || std::ferror(stdout) != 0);
  if (outputError == 0) return true;
  std::fprintf(stderr, "cannot write to standard output: %s\n", std::strerror(outputError));
  return false;
}
