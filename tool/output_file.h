// Writing one output file of d88cut into the current directory.

#ifndef TOOL_OUTPUT_FILE_H_
#define TOOL_OUTPUT_FILE_H_

#include <cstdint>

// Replaces the file `name` whole with the `length` bytes at `data`: they go
// to a new hidden file beside it (".NAME.XXXXXX", created exclusively, never
// through an existing name), which is then renamed over `name`. Whatever was
// at `name` (a file, a symbolic link, a FIFO) is replaced, never written
// through, and stays exactly as it was when a step fails; no temporary file
// is left behind. Returns false, after printing "cannot write NAME: REASON"
// on standard error, when a step fails, or when `name` is the image file at
// `imagePath` itself (also through a hard or symbolic link), which is then
// left untouched before anything is created.
bool writeOutputFile(const char* name, const std::uint8_t* data, int length, const char* imagePath);

#endif  // TOOL_OUTPUT_FILE_H_
