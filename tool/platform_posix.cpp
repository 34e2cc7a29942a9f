#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "tool/platform.h"

int writeNewFile(const char* path, const std::uint8_t* data, std::size_t length) {
  // O_EXCL with O_CREAT refuses any existing name, a dangling link too.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  int error = 0;
  std::size_t written = 0;
  while (written < length && error == 0) {
    const ssize_t got = ::write(fd, data + written, length - written);
    if (got > 0) {
      written += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      error = errno;
    }
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path);
  return error;
}

int replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0 ? 0 : errno; }

void removeFile(const char* path) { ::unlink(path); }

std::string errorText(int error) { return std::strerror(error); }

bool prepareStandardStreams() {
  bool outputClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) continue;
    if (fd == STDOUT_FILENO) outputClosed = true;
  }
  std::setlocale(LC_CTYPE, "");
  return outputClosed;
}

namespace {

// `line` converted from Shift_JIS to UTF-8; empty when it can't be.
std::string utf8FromShiftJis(const char* line) {
  const iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  std::string in = line;
  std::string out(4 * in.size(), '\0');
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  char* outPointer = out.data();
  std::size_t outLeft = out.size();
  const bool converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) !=
                             static_cast<std::size_t>(-1) &&
                         inLeft == 0;
  iconv_close(converter);
  if (!converted) return "";
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

void writeShiftJisLine(std::FILE* stream, const char* line) {
  const bool utf8Terminal =
      ::isatty(::fileno(stream)) == 1 && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const std::string utf8 = utf8Terminal ? utf8FromShiftJis(line) : "";
  std::fputs(utf8.empty() ? line : utf8.c_str(), stream);
}
