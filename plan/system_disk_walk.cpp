#include "plan/system_disk_walk.h"

#include "plan/system_disk.h"

int walkSystemDisks(d88::D88Image& image, std::uint8_t* buffer, const SystemDiskVisitor& visitor) {
  image.setSectorRange(kFirstSector, kLastSector);
  int found = 0;
  for (int index = 0; index < image.diskCount(); ++index) {
    image.selectDisk(index);
    if (!isSystemDisk(image, buffer)) continue;
    ++found;
    if (visitor.onSystemDisk) visitor.onSystemDisk(index);
    for (const Cut& cut : extractionPlan()) {
      const RunRead run = readRun(image, cut, buffer);
      if (visitor.onCut) visitor.onCut(cut, run, buffer);
    }
  }
  return found;
}
