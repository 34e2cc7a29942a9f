// The web build's platform: no terminal, no console to prepare.

#include "info/platform.h"

bool isTerminal(std::FILE*) { return false; }

void keepFreedMemory() {}
