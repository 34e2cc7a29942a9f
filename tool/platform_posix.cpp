#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"
#include "shift_jis_line.h"

bool prepareStandardStreams() {
  bool outputClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) continue;
    if (fd == STDOUT_FILENO) outputClosed = true;
  }
  std::setlocale(LC_CTYPE, "");
  // Lines written to a file go out one by one, so that a signal that ends
  // the run (SIGINT, SIGTERM, SIGHUP, while an output is written) loses none
  // of those printed before it. A pipe or a terminal keeps its buffering.
  struct stat output;
  if (::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode)) {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  }
  // A reader that has gone (`d88cut IMAGE | head -1`) is a write error, and
  // the files are still cut.
  std::signal(SIGPIPE, SIG_IGN);
  return outputClosed;
}

void writeShiftJisLine(std::FILE* stream, const char* line) {
  const bool utf8Terminal =
      ::isatty(::fileno(stream)) == 1 && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::fputs(utf8Terminal ? utf8ShiftJisLine(line).c_str() : line, stream);
}
