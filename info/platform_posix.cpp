#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "info/platform.h"

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void keepFreedMemory() {
  // glibc maps a block of more than the threshold on its own and unmaps it
  // when freed; 32 MiB is the most it takes, and the top of the heap is
  // given back only beyond twice that.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
