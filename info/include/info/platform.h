// What d88info needs of the operating system: whether a stream is a
// terminal. Implemented
// once per platform (platform_posix.cpp, platform_windows.cpp, platform_web.cpp).

#ifndef INFO_PLATFORM_H_
#define INFO_PLATFORM_H_

#include <cstdio>

bool isTerminal(std::FILE* stream);

#endif  // INFO_PLATFORM_H_
