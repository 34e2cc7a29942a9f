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
    if (!writeCut(cut, run, buffer)) outcome->allCut = false;
  };
  walkSystemDisks(diskImage, transferBuffer, visitor);
}
