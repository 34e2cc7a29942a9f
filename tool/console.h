// d88cut's console: progress lines on standard output, warnings on standard
// error that stay in order with them in a combined log, and a failure to
// write standard output that is reported instead of passing for success.

#ifndef TOOL_CONSOLE_H_
#define TOOL_CONSOLE_H_

#include <cstdio>

// Prepares the standard streams (see prepareStandardStreams()); call first.
void initConsole();

// Prints a line on standard output.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a Shift_JIS line on `stream`, standard output or standard error, in
// the form the console shows (see writeShiftJisLine()).
void printShiftJisLine(std::FILE* stream, const char* line);

// Prints a warning on standard error, after what standard output holds.
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes standard output. Returns false, after printing "cannot write to
// standard output: REASON" on standard error, when any write to it failed.
bool finishConsole();

#endif  // TOOL_CONSOLE_H_
