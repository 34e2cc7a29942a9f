// The state of one d88cut run: the image being read, the buffer every read
// goes through, and the image's path as given on the command line. All three
// live for the whole process; the image file is closed when it exits.

#ifndef TOOL_D88CUT_H_
#define TOOL_D88CUT_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "plan/extraction_plan.h"

extern d88::D88Image diskImage;
// Zero at start and never cleared between reads.
extern std::uint8_t transferBuffer[kTransferBufferSize];
extern const char* imagePath;

#endif  // TOOL_D88CUT_H_
