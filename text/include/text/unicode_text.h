// The text d88cut and d88info exchange with the system: the arguments they
// were started with and the lines they write, UTF-8 inside the programs
// whatever the system's own encoding. Implemented once per platform
// (unicode_text_posix.cpp, unicode_text_windows.cpp).

#ifndef TEXT_UNICODE_TEXT_H_
#define TEXT_UNICODE_TEXT_H_

#include <cstdio>
#include <string>
#include <vector>

// The program's name as invoked and its arguments, `argc` and `argv` being
// what main() was given. On POSIX they are argv's bytes as they are (file
// names there are bytes, in whatever encoding their owner chose). On Windows
// they are read from the command line as the system holds it, in UTF-16, and
// converted to UTF-8, so that a name outside the ANSI code page (Japanese on
// a Western system, Korean or emoji on a Japanese one) arrives whole; argv,
// which has lost those characters, is not used.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Writes `text`, UTF-8, to `stream`. On a Windows console it goes as UTF-16
// through the console API, each line feed as CR LF, so that every character
// shows whatever the console's code page; elsewhere (POSIX, a file, a pipe)
// the bytes go through the stream as they are. Returns false when the write
// failed.
bool writeText(std::FILE* stream, const std::string& text);

#endif  // TEXT_UNICODE_TEXT_H_
