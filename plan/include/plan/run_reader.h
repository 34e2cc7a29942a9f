// Reading one cut's run of sectors so that a damaged disk gives up as little
// as it must: every sector of the run is looked for, also after one that is
// missing or short, and every byte a record supplies is kept.

#ifndef PLAN_RUN_READER_H_
#define PLAN_RUN_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "plan/extraction_plan.h"

// A sector of a run that supplied less than its step: missing (no record
// with its identifier) or short (a record with fewer bytes of data).
struct RunGap {
  d88::RunPosition at;
  int n = 0;
  int bytesPresent = 0;  // 0 when the sector is missing
};

struct RunRead {
  int supplied = 0;          // bytes of the cut's `length` that records supplied
  std::vector<RunGap> gaps;  // in run order
  int readErrorSectors = 0;  // sectors read whose status marks a read error
};

// Reads the run of `cut` into `buffer` (cut.skip + cut.length bytes) one
// sector at a time, stepping as D88Image::nextInRun() does, and keeps the
// bytes of every record found, also of a short one. Bytes that no record
// supplies are zero. Needs the image's sector range set for the plan.
RunRead readRun(d88::D88Image& image, const Cut& cut, std::uint8_t* buffer);

// The warnings that a cut's run calls for, each a line ending in "\n":
// bytes that no record supplied, and sectors with a read-error status.
// None for a clean run.
std::vector<std::string> runWarnings(const Cut& cut, const RunRead& run);

#endif  // PLAN_RUN_READER_H_
