/*
 * Ties the walk over diskImage to the console and the output files. A raw image has to go through
 * readRawImageAsDisk() before cutSystemDisks(), because that call reopens diskImage as the disk to
 * be walked.
 */
#include "disk_walk.h"

#include "console.h"
#include "cut_file.h"
#include "d88cut.h"
#include "plan/system_disk_walk.h"

namespace {

// "Ultima Disk を認識しました." (the Ultima disk was recognised), in Shift_JIS.
constexpr char kRecognised[] =
    "Ultima Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

}  // namespace

void cutSystemDisks(const char* heading, WalkOutcome* outcome) {
  SystemDiskVisitor visitor;
  visitor.onSystemDisk = [&](int) {
    outcome->anyRecognised = true;
    if (heading != nullptr) printLine("%s\n", heading);
    printShiftJisLine(stdout, kRecognised);
  };
  visitor.onCut = [&](const Cut& cut, const RunRead& run, const std::uint8_t* buffer) {
    // Only ever set to false here, so a later good cut can't hide an earlier failure.
    if (!writeCut(cut, run, buffer)) outcome->allCut = false;
  };
  walkSystemDisks(diskImage, transferBuffer, visitor);
}

bool readRawImageAsDisk(const std::string& shown, std::vector<std::uint8_t>* storage,
                        d88::ImageFileCheck* check) {
  *check = d88::checkImageFile(diskImage);
  if (!check->raw) return true;
  // diskImage is both source and result; `*storage` must outlive its use.
  if (!d88::openRawImage(diskImage, *check->raw, storage, &diskImage)) {
    warn("%s can't be read in full\n", shown.c_str());
    return false;
  }
  printLine("reading %s as a %s\n", shown.c_str(), d88::rawImageText(*check->raw).c_str());
  return true;
}
