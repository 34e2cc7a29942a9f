// The arguments a command was started with, as UTF-8 text, for d88cut and
// d88info alike. Implemented once per platform (command_line_posix.cpp,
// command_line_windows.cpp).

#ifndef TOOL_COMMAND_LINE_H_
#define TOOL_COMMAND_LINE_H_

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

#endif  // TOOL_COMMAND_LINE_H_
