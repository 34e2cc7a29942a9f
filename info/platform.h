// What d88info needs of the operating system: Shift_JIS decoded by the
// platform's own converter, and whether a stream is a terminal. Implemented
// once per platform (platform_posix.cpp, platform_windows.cpp, platform_web.cpp).

#ifndef INFO_PLATFORM_H_
#define INFO_PLATFORM_H_

#include <cstdio>
#include <string>

// `bytes`, Shift_JIS text, as UTF-8 to be shown: each decoded piece passed
// through escapedText() (control characters escaped, the backslash doubled),
// and a byte that starts no valid character written as escapedByte() gives
// it, \xNN, with decoding going on after it. No two names decode alike.
std::string utf8FromShiftJis(const std::string& bytes);

bool isTerminal(std::FILE* stream);

// Makes a write to a pipe whose reader has gone fail with EPIPE instead of
// ending the process with SIGPIPE (POSIX); nothing on Windows, where such a
// write fails anyway.
void ignoreBrokenPipes();

#endif  // INFO_PLATFORM_H_
