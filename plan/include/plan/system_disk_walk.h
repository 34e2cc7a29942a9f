// The walk over the disks of an image that d88cut and the web page both
// make: each disk in chain order, recognised by its boot sector, and for
// each system disk every cut of the extraction plan read in turn. What is
// done with the runs (files written, bytes kept) is the caller's.

#ifndef PLAN_SYSTEM_DISK_WALK_H_
#define PLAN_SYSTEM_DISK_WALK_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_image.h"
#include "plan/extraction_plan.h"
#include "plan/run_reader.h"

// What the walk calls for each system disk: `onSystemDisk(index)` once it is
// recognised, then `onCut(cut, run, buffer)` for each cut of
// extractionPlan(), in its order, with the cut's run read into `buffer` (its
// bytes from cut.skip are the file's).
struct SystemDiskVisitor {
  std::function<void(int index)> onSystemDisk;
  std::function<void(const Cut& cut, const RunRead& run, const std::uint8_t* buffer)> onCut;
};

// Sets the image's sector range to the plan's, looks at every disk of
// `image` (a disk whose header can't be read has no boot sector to
// recognise) and visits each system disk. `buffer` holds
// kTransferBufferSize bytes and is every read's. Returns the number of
// system disks found.
int walkSystemDisks(d88::D88Image& image, std::uint8_t* buffer, const SystemDiskVisitor& visitor);

// What d88cut makes of an image, kept in memory instead of written: for the
// web page and the Python module.
struct CutInMemory {
  int recognised = 0;  // the system disks found
  // Each file of the plan that was cut, in the plan's order, with the last
  // system disk's bytes, as d88cut's files hold them.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  // The lines d88cut writes to standard error for them, each ending in
  // "\n"; "no system disk found in NAME" when there is none.
  std::vector<std::string> warnings;
};

// Walks `image`'s system disks as d88cut does and keeps what it would write;
// `name` is the image's, for the warning that no system disk was found.
CutInMemory cutInMemory(d88::D88Image& image, const std::string& name);

#endif  // PLAN_SYSTEM_DISK_WALK_H_
