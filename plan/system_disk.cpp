/*
 * Recognises a system disk by its boot sector, which is read over whatever the caller's buffer
 * held.
 */
#include "plan/system_disk.h"

#include <algorithm>

const char systemDiskLabel[kSystemDiskLabelSize + 1] = "Ultima IV    Sys ";

bool isSystemDisk(d88::D88Image& image, std::uint8_t* buffer) {
  constexpr int kLabelOffset = 1;
  const int bytesRead = image.readSector(0, 0, 0, 1, 1, buffer, kBootSectorBytes);
  // The length is tested first, so bytes left from an earlier read can't pass for the label.
  return bytesRead >= kLabelOffset + kSystemDiskLabelSize &&
         std::equal(systemDiskLabel, systemDiskLabel + kSystemDiskLabelSize, buffer + kLabelOffset,
                    [](char label, std::uint8_t byte) {
                      return static_cast<std::uint8_t>(label) == byte;
                    });
}
