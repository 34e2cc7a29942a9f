// The reader's own answers that both d88info targets hold the listing to:
// a track's table entry, and whether an output's run is whole, asked the
// way d88cut asks.

#ifndef FUZZ_READER_ANSWERS_H_
#define FUZZ_READER_ANSWERS_H_

#include <cstdint>
#include <vector>

#include "d88/d88_image.h"
#include "plan/extraction_plan.h"

// The table entry of `track` of the selected disk.
inline std::uint32_t tableEntry(d88::D88Image& image, int track) {
  const std::uint8_t* entry = image.diskHeader() + 32 + 4 * track;
  return std::uint32_t{entry[0]} | std::uint32_t{entry[1]} << 8 | std::uint32_t{entry[2]} << 16 |
         std::uint32_t{entry[3]} << 24;
}

// Whether the selected disk's records supply the whole run of `cut`.
inline bool runIsWhole(d88::D88Image& image, const Cut& cut) {
  const int total = cut.skip + cut.length;
  std::vector<std::uint8_t> run(static_cast<std::size_t>(total));
  return image.readSectors(cut.track, cut.c, cut.h, cut.r, cut.n, run.data(), total) == total;
}

#endif  // FUZZ_READER_ANSWERS_H_
