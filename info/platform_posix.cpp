#include <unistd.h>

#include <cstdio>

#include "info/platform.h"

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }
