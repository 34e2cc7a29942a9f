/*
 * Announces a cut, prints its warnings, then writes the file even when records supplied too few
 * bytes, which still makes the result false.
 */
#include "cut_file.h"

#include "console.h"
#include "d88cut.h"
#include "output_file.h"

bool writeCut(const Cut& cut, const RunRead& run, const std::uint8_t* buffer) {
  printLine("cutting ... %s\n", cut.name.c_str());
  for (const std::string& warning : runWarnings(cut, run)) warn("%s", warning.c_str());
  const bool written = writeOutputFile(cut.name.c_str(), buffer + cut.skip, cut.length, imagePath);
  return written && run.supplied == cut.length;
}
