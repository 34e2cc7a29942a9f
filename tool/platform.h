// What d88cut's console needs of the operating system beyond standard
// C++: the standard streams kept in their places, and Japanese text that the
// console can show (its files are written by output/). Implemented once per
// platform (platform_posix.cpp, platform_windows.cpp).

#ifndef TOOL_PLATFORM_H_
#define TOOL_PLATFORM_H_

#include <cstdio>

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
