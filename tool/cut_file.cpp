#include "tool/cut_file.h"

#include "tool/console.h"
#include "tool/d88cut.h"
#include "tool/output_file.h"
#include "tool/run_reader.h"

bool cutFile(const char* name, int track, int c, int h, int r, int n, int skip, int length) {
  const RunRead run = readRun(diskImage, {name, track, c, h, r, n, skip, length}, transferBuffer);
  printLine("cutting ... %s\n", name);
  if (run.supplied < length) {
    warn("%s: only %d of %d bytes could be read; the rest is zero\n", name, run.supplied, length);
  }
  if (run.readErrorSectors > 0) {
    warn(
        "%s: %d of its sectors carry a read-error status in the image; their bytes are copied "
        "as stored\n",
        name, run.readErrorSectors);
  }
  const bool written = writeOutputFile(name, transferBuffer + skip, length, imagePath);
  return written && run.supplied == length;
}

bool runExtractionPlan() {
  bool allCut = true;
  for (const Cut& cut : extractionPlan()) {
    if (!cutFile(cut.name.c_str(), cut.track, cut.c, cut.h, cut.r, cut.n, cut.skip, cut.length)) {
      allCut = false;
    }
  }
  return allCut;
}
