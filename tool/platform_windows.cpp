#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform.h"
#include "shift_jis_line.h"
#include "text/unicode_text.h"

bool prepareStandardStreams() { return false; }

void writeShiftJisLine(std::FILE* stream, const char* line) {
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  const bool onConsole = console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode);
  // A console shows the characters, as UTF-16, whatever its code page.
  if (onConsole) {
    writeText(stream, utf8ShiftJisLine(line));
  } else {
    std::fputs(line, stream);  // a file or a pipe gets the bytes themselves
  }
}
