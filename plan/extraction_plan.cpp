#include "plan/extraction_plan.h"

#include <string>

namespace {

constexpr int kSizeCode256 = 1;  // N 1: 256-byte sectors

// PROG: R 1..16 of track indices 4 to 14, head 0 to head 0 of cylinder 7.
const Cut kProg = {"PROG", 4, 2, 0, 1, kSizeCode256, 0, 0xB000};
// DRIVER: R 10..15 of track index 51.
const Cut kDriver = {"DRIVER", 51, 25, 1, 10, kSizeCode256, 0, 0x600};

}  // namespace

const MusEntry musTable[6] = {
    {61, 9, 0x500}, {62, 1, 0x800}, {62, 9, 0x800}, {63, 1, 0x800}, {63, 9, 0x800}, {0, 0, 0},
};

std::vector<Cut> extractionPlan() {
  std::vector<Cut> plan = {kProg, kDriver};
  for (int index = 0; musTable[index].firstSector != 0; ++index) {
    const MusEntry& entry = musTable[index];
    // MUS00, MUS01, ...: the index in two digits.
    const std::string name = (index < 10 ? "MUS0" : "MUS") + std::to_string(index);
    plan.push_back({name, entry.track, entry.track / 2, entry.track % 2, entry.firstSector,
                    kSizeCode256, 0, entry.length});
  }
  return plan;
}
