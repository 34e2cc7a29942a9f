// What d88info needs of the operating system: whether a stream is a
// terminal, and writes to a closed pipe that fail. Implemented
// once per platform (platform_posix.cpp, platform_windows.cpp, platform_web.cpp).

#ifndef INFO_PLATFORM_H_
#define INFO_PLATFORM_H_

#include <cstdio>

bool isTerminal(std::FILE* stream);

// Makes a write to a pipe whose reader has gone fail with EPIPE instead of
// ending the process with SIGPIPE (POSIX); nothing on Windows, where such a
// write fails anyway.
void ignoreBrokenPipes();

#endif  // INFO_PLATFORM_H_
