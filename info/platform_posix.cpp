#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "info/platform.h"

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }
