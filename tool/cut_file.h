// Writing one cut of the system disk into its output file.
#ifndef TOOL_CUT_FILE_H_
#define TOOL_CUT_FILE_H_

#include <cstdint>

#include "plan/extraction_plan.h"
#include "plan/run_reader.h"

// Prints "cutting ... NAME", then on standard error the warnings that `run`
// calls for (bytes that no record supplied, which are zeros, and sectors whose
// status marks a read error), and writes the cut.length bytes of `buffer`
// from cut.skip to the file cut.name in the current directory. Every byte a
// record supplied is kept, also after a sector that is missing or short.
// Returns true when records supplied every byte and the file was written in
// full.
bool writeCut(const Cut& cut, const RunRead& run, const std::uint8_t* buffer);

#endif  // TOOL_CUT_FILE_H_
