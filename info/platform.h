// What d88info needs of the operating system: Shift_JIS decoded by the
// platform's own converter, and whether a stream is a terminal. Implemented
// once per platform (platform_posix.cpp, platform_windows.cpp).

#ifndef INFO_PLATFORM_H_
#define INFO_PLATFORM_H_

#include <cstdio>
#include <string>

// `bytes`, Shift_JIS text, as UTF-8; a byte that starts no valid character is
// written as the four characters \xNN and decoding goes on after it.
std::string utf8FromShiftJis(const std::string& bytes);

bool isTerminal(std::FILE* stream);

#endif  // INFO_PLATFORM_H_
