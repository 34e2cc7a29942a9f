/*
 * Escapes a path whole, as one text.
 */
#include "text/escaped_text.h"

// A backslash separates nothing in POSIX paths, so it comes out doubled.
std::string escapedPath(const std::string& path) { return escapedText(path); }
