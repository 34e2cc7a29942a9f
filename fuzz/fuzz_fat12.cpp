// libFuzzer target for the FAT12 reader: the input is the start of a raw
// image of a 360 KB disk (40 cylinders, 2 heads, 9 sectors of 512 bytes),
// the rest zeros, read as the D88 disk of its sectors. Whatever the boot
// sector, FATs and folders say, the reading ends, every file's sectors lie
// where a parameter block can put them, and its bytes are no more than the
// disk holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "contract.h"
#include "d88/raw_image.h"
#include "fs/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<d88::RawGeometry> geometry = d88::parseGeometry("40/2/9/512");
  require(geometry.has_value(), "the geometry reads");
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(geometry->bytes()), 0);
  std::copy(data, data + std::min(size, raw.size()), raw.begin());
  const std::vector<std::uint8_t> disk = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  d88::D88Image image;
  require(image.openBytes(disk.data(), disk.size()) && image.selectDisk(0), "the disk opens");
  const std::optional<FileSystem> fileSystem = readFileSystem(image);
  if (!fileSystem) return 0;
  require(
      fileSystem->freeBytes >= 0 && fileSystem->freeBytes <= static_cast<std::int64_t>(raw.size()),
      "free space within the disk");
  for (const DiskFile& file : fileSystem->files) {
    // Where the boot sector says: within the most a parameter block
    // describes (85 cylinders, 2 heads, 63 sectors a track), whether the
    // disk holds those sectors or not.
    for (const SectorRun& run : file.sectors) {
      require(
          run.count >= 1 && run.r >= 1 && run.r + run.count - 1 <= 63 && run.c < 85 && run.h < 2,
          "a file's sectors lie where a parameter block can put them");
    }
    // Whatever its size says (up to 4 GiB), the bytes read are its
    // sectors' at most, and with those missing they make its size.
    std::int64_t missing = -1;
    const std::vector<std::uint8_t> bytes = readFileBytes(image, *fileSystem, file, &missing);
    require(static_cast<std::int64_t>(bytes.size()) <= static_cast<std::int64_t>(raw.size()),
            "a file's bytes within the disk");
    require(missing >= 0 && missing <= file.size, "missing bytes within the file");
  }
  return 0;
}
