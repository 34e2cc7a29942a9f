#include "tool/cut_file.h"

#include <algorithm>

#include "tool/console.h"
#include "tool/d88cut.h"
#include "tool/output_file.h"

bool cutFile(const char* name, int track, int c, int h, int r, int n, int skip, int length) {
  const int runBytes = skip + length;
  const int bytesRead = diskImage.readSectors(track, c, h, r, n, transferBuffer, runBytes);
  // Whatever lies past the run's end is left over from an earlier cut or
  // disk, or part of a short sector: never let it into an output.
  std::fill(transferBuffer + bytesRead, transferBuffer + runBytes, 0);

  printLine("cutting ... %s\n", name);
  const int supplied = suppliedBytes(bytesRead, skip, length);
  if (supplied < length) {
    warn("%s: only %d of %d bytes could be read; the rest is zero\n", name, supplied, length);
  }
  const bool written = writeOutputFile(name, transferBuffer + skip, length, imagePath);
  return written && supplied == length;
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
