#include "cut_file.h"

#include "console.h"
#include "d88cut.h"
#include "output_file.h"
#include "plan/run_reader.h"

bool cutFile(const char* name, int track, int c, int h, int r, int n, int skip, int length) {
  const Cut cut = {name, track, c, h, r, n, skip, length};
  const RunRead run = readRun(diskImage, cut, transferBuffer);
  printLine("cutting ... %s\n", name);
  for (const std::string& warning : runWarnings(cut, run)) warn("%s", warning.c_str());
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
