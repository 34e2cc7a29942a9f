// Writing one output file of d88cut into the current directory.

#ifndef TOOL_OUTPUT_FILE_H_
#define TOOL_OUTPUT_FILE_H_

#include <cstdint>

// Creates or truncates the file `name`, writes `length` bytes from `data` in
// one piece and closes it. Returns false, after printing
// "cannot write NAME: REASON" on standard error, when the file can't be
// created, written in full or closed, or when `name` is the image file at
// `imagePath` itself (also through a hard or symbolic link), which is then
// left untouched.
bool writeOutputFile(const char* name, const std::uint8_t* data, int length, const char* imagePath);

#endif  // TOOL_OUTPUT_FILE_H_
