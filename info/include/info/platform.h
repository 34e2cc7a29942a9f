// What d88info needs of the operating system: whether a stream is a
// terminal, and an allocator that keeps what is freed. Implemented once per
// platform (platform_posix.cpp, platform_windows.cpp, platform_web.cpp).

#ifndef INFO_PLATFORM_H_
#define INFO_PLATFORM_H_

#include <cstdio>

bool isTerminal(std::FILE* stream);

// Asks the allocator to keep large blocks that are freed for the next
// allocation instead of handing each back to the system: the facts of a
// disk are vectors the size of its records, made and freed disk after disk,
// and mapping them afresh, page by page, was a third of the time an image
// of many records took. Nothing where the allocator keeps them anyway.
void keepFreedMemory();

#endif  // INFO_PLATFORM_H_
