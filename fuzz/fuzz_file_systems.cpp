// libFuzzer target for the file system readers. The input's first byte
// chooses the disk its other bytes are put on, the rest of the disk zeros
// (FAT12) or 0xE5 (the BASICs' fill), read as the D88 disk of its sectors:
//   0: the start of a raw 360 KB disk (40 cylinders, 2 heads, 9 sectors of
//      512 bytes), for FAT12;
//   1: a raw 2D disk (40 cylinders, 2 heads, 16 sectors of 256 bytes) from
//      C 1 H 0 R 1 on, F-BASIC's table and directory;
//   2: the same disk from C 18 H 1 R 1 on, N88-BASIC's system track;
//   3: the same disk from C 0 H 0 R 15 on, Hu-BASIC's table and directory;
//   4: a raw 2DD disk (80 cylinders, 16 sectors of 256 bytes) from C 40 H 0
//      R 1 on, N88-BASIC's system track there;
//   5: a raw 2HD disk (77 cylinders, 26 sectors of 256 bytes) from C 0 H 1
//      R 3 on, Hu-BASIC's table and directory there.
// Whatever the boot sector, tables and folders say, the reading ends, every
// file's sectors lie where the file system can put them, and its bytes are
// no more than the disk holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "contract.h"
#include "d88/raw_image.h"
#include "fs/file_system.h"

namespace {

struct Shape {
  const char* geometry;
  std::size_t inputAt;  // where the input's bytes go
  std::uint8_t fill;
};

constexpr Shape kShapes[] = {
    {"40/2/9/512", 0, 0x00},
    {"40/2/16/256", 2 * 16 * 256, 0xE5},
    {"40/2/16/256", 37 * 16 * 256, 0xE5},
    {"40/2/16/256", 14 * 256, 0xE5},
    {"80/2/16/256", 80 * 16 * 256, 0xE5},
    {"77/2/26/256", 28 * 256, 0xE5},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Shape& shape = kShapes[data[0] % std::size(kShapes)];
  ++data;
  --size;
  const std::optional<d88::RawGeometry> geometry = d88::parseGeometry(shape.geometry);
  require(geometry.has_value(), "the geometry reads");
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(geometry->bytes()), shape.fill);
  std::copy(data, data + std::min(size, raw.size() - shape.inputAt),
            raw.begin() + static_cast<std::ptrdiff_t>(shape.inputAt));
  const std::vector<std::uint8_t> disk = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  d88::D88Image image;
  require(image.openBytes(disk.data(), disk.size()) && image.selectDisk(0), "the disk opens");
  const std::optional<FileSystem> fileSystem = readFileSystem(image);
  if (!fileSystem) return 0;
  require(
      fileSystem->freeBytes >= 0 && fileSystem->freeBytes <= static_cast<std::int64_t>(raw.size()),
      "free space within the disk");
  const bool fat12 = fileSystem->kind == "FAT12";
  // Hu-BASIC's directory gives a machine-code or BASIC file's size.
  const bool sized = fileSystem->kind == "Hu-BASIC";
  const int tracks = geometry->cylinders * geometry->heads;
  for (const DiskFile& file : fileSystem->files) {
    std::int64_t held = 0;
    for (const SectorRun& run : file.sectors) {
      if (fat12) {
        // Where the boot sector says: within the most a parameter block
        // describes (85 cylinders, 2 heads, 63 sectors a track), whether
        // the disk holds those sectors or not.
        require(
            run.count >= 1 && run.r >= 1 && run.r + run.count - 1 <= 63 && run.c < 85 && run.h < 2,
            "a file's sectors lie where a parameter block can put them");
      } else {
        // A BASIC's clusters are records of the disk's tracks.
        require(run.count >= 1 && run.r >= 1 && run.r + run.count - 1 <= geometry->sectors &&
                    run.track < tracks && run.c == run.track / 2 && run.h == run.track % 2,
                "a file's sectors lie on the disk's tracks");
        held += run.count * 256;
      }
    }
    require(fat12 || (sized && file.size <= 0xFFFF) || file.size == held,
            "a BASIC's file is its sectors, or its 16-bit size");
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
