/*
 * Asks the C runtime whether a stream's descriptor is a terminal.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "info/platform.h"

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void keepFreedMemory() {}
