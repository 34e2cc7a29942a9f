// Writing one output file of d88cut into the current directory.

#ifndef TOOL_OUTPUT_FILE_H_
#define TOOL_OUTPUT_FILE_H_

#include <cstdint>

// Replaces the file `name` whole with the `length` bytes at `data`: they go
// to a new hidden file beside it (".NAME.XXXXXX", created exclusively, never
// through an existing name), flushed to the device, and then renamed over
// `name`. Whatever was at `name` (a file, a symbolic link, a FIFO) is
// replaced, never written through, and stays exactly as it was when a step
// fails; a regular file's permission bits pass to the new file (a new name
// gets 0666 less the umask). No temporary file is left behind, also when
// SIGINT, SIGTERM or SIGHUP ends the run while it is written. Returns false,
// after printing "cannot write NAME: REASON" on standard error, when a step
// fails, when `name` is a regular file that this user could not write in
// place (a read-only file, for anyone but root: "Permission denied"), or when
// `name` is the image file at `imagePath` itself (also through a hard or
// symbolic link); in those two cases nothing is created.
bool writeOutputFile(const char* name, const std::uint8_t* data, int length, const char* imagePath);

#endif  // TOOL_OUTPUT_FILE_H_
