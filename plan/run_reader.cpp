/*
 * Reads a cut sector by sector along the image's run order into the caller's buffer, and turns the
 * shortfalls into warning lines. Missing bytes become zeros and the read goes on, so one bad
 * sector costs only its own bytes.
 */
#include "plan/run_reader.h"

#include <algorithm>

#include "d88/format.h"

RunRead readRun(d88::D88Image& image, const Cut& cut, std::uint8_t* buffer) {
  const int runBytes = cut.skip + cut.length;
  const int sectorBytes = d88::format::kSizeCodeZeroBytes << cut.n;
  RunRead result;
  d88::RunPosition at = {cut.track, cut.c, cut.h, cut.r};
  for (int offset = 0; offset < runBytes; offset += sectorBytes) {
    // The last step may take part of a sector: skip 16 and length 500 with 256-byte sectors gives
    // steps of 256, 256 and 4.
    const int stepBytes = std::min(sectorBytes, runBytes - offset);
    d88::TrackRecord record;
    const int got =
        image.readSector(at.track, at.c, at.h, at.r, cut.n, buffer + offset, stepBytes, &record);
    // Whatever the buffer held past what arrived is left over from an earlier
    // read: never let it into an output.
    std::fill(buffer + offset + got, buffer + offset + stepBytes, 0);
    if (got < stepBytes) result.gaps.push_back({at, cut.n, got});
    if (got > 0 && d88::format::isReadErrorStatus(record.status)) ++result.readErrorSectors;
    // The bytes of this step that fall inside the output.
    const int from = std::max(offset, cut.skip);
    const int to = std::min(offset + got, runBytes);
    // With skip 16, a full 256-byte first sector supplies 240 bytes; one that stops at 10 supplies
    // 0, not -6.
    result.supplied += std::max(0, to - from);
    at = image.nextInRun(at);
  }
  return result;
}

std::vector<std::string> runWarnings(const Cut& cut, const RunRead& run) {
  std::vector<std::string> warnings;
  const std::string& name = cut.name;
  // A gap wholly inside the skipped bytes leaves supplied equal to length, so it gives no warning.
  if (run.supplied < cut.length) {
    warnings.push_back(name + ": only " + std::to_string(run.supplied) + " of " +
                       std::to_string(cut.length) + " bytes could be read; the rest is zero\n");
  }
  if (run.readErrorSectors > 0) {
    warnings.push_back(name + ": " + std::to_string(run.readErrorSectors) +
                       " of its sectors carry a read-error status in the image; their bytes are "
                       "copied as stored\n");
  }
  return warnings;
}
