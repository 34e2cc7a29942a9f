#include "disk_walk.h"

#include "console.h"
#include "cut_file.h"
#include "d88cut.h"
#include "plan/system_disk.h"

namespace {

// "Ultima Disk を認識しました." (the Ultima disk was recognised), in Shift_JIS.
constexpr char kRecognised[] =
    "Ultima Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

}  // namespace

void cutSystemDisks(const char* heading, WalkOutcome* outcome) {
  const int disks = diskImage.diskCount();
  diskImage.setSectorRange(kFirstSector, kLastSector);
  for (int index = 0; index < disks; ++index) {
    // A disk whose header can't be read has no boot sector to recognise.
    diskImage.selectDisk(index);
    if (!isSystemDisk(diskImage, transferBuffer)) continue;
    outcome->anyRecognised = true;
    if (heading != nullptr) printLine("%s\n", heading);
    printShiftJisLine(stdout, kRecognised);
    if (!runExtractionPlan()) outcome->allCut = false;
  }
}
