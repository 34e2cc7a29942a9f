/*
 * Runs the extraction plan on each recognised disk and hands every run to the visitor; the
 * in-memory cut is one such visitor, which gathers files by name and then lists them. One buffer
 * serves the boot sectors and all the runs, so a visitor must copy what it keeps before it
 * returns.
 */
#include "plan/system_disk_walk.h"

#include <map>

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

CutInMemory cutInMemory(d88::D88Image& image, const std::string& name) {
  CutInMemory result;
  std::vector<std::uint8_t> buffer(kTransferBufferSize);
  std::map<std::string, std::vector<std::uint8_t>> files;
  SystemDiskVisitor visitor;
  visitor.onCut = [&](const Cut& cut, const RunRead& run, const std::uint8_t* bytes) {
    for (const std::string& warning : runWarnings(cut, run)) result.warnings.push_back(warning);
    // A later system disk replaces the bytes kept under the same name, while the warnings of every
    // disk add up.
    files[cut.name].assign(bytes + cut.skip, bytes + cut.skip + cut.length);
  };
  result.recognised = walkSystemDisks(image, buffer.data(), visitor);
  if (result.recognised == 0) result.warnings.push_back("no system disk found in " + name + "\n");
  // The map is sorted by name, so going through the plan again restores its order.
  for (const Cut& cut : extractionPlan()) {
    const auto file = files.find(cut.name);
    if (file != files.end()) result.files.emplace_back(cut.name, std::move(file->second));
  }
  return result;
}
