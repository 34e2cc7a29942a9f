/*
 * Finds which file system a disk image holds, and reads a listed file back out of its sector runs.
 * Detection yields the listing; reading a file's bytes then needs that same listing, for its
 * sector size, and the image it came from. The FAT12 reader builds its runs with the joining
 * helper here.
 */
#include "fs/file_system.h"

#include <algorithm>

#include "f_basic.h"
#include "fat12.h"
#include "hu_basic.h"
#include "n88_basic.h"

void appendRun(std::vector<SectorRun>* runs, const SectorRun& next) {
  SectorRun* last = runs->empty() ? nullptr : &runs->back();
  // R 3 with a count of 2 ends before R 5, so a next run at R 5 on the same track joins it.
  if (last != nullptr && last->track == next.track && last->r + last->count == next.r) {
    last->count += next.count;
  } else {
    runs->push_back(next);
  }
}

std::optional<FileSystem> readFileSystem(d88::D88Image& image) {
  // A FAT12 boot sector is the surest sign; the BASICs' tables are told
  // by their bytes alone.
  for (const auto read : {readFat12, readN88Basic, readFBasic, readHuBasic}) {
    std::optional<FileSystem> found = read(image);
    if (found) return found;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> readFileBytes(d88::D88Image& image, const FileSystem& fileSystem,
                                        const DiskFile& file, std::int64_t* missing) {
  std::int64_t held = 0;
  for (const SectorRun& run : file.sectors)
    held += std::int64_t{run.count} * fileSystem.sectorBytes;
  // A short chain caps the buffer, and the rest of the size counts as missing: 600 bytes on two
  // 256-byte sectors give 512 bytes and 88 missing.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(held, file.size)));
  *missing = 0;
  const int n = d88::format::sizeCodeOf(fileSystem.sectorBytes);
  std::int64_t at = 0;
  for (const SectorRun& run : file.sectors) {
    for (int i = 0; i < run.count && at < file.size; ++i) {
      const int want =
          static_cast<int>(std::min<std::int64_t>(fileSystem.sectorBytes, file.size - at));
      const int got =
          image.readSector(run.track, run.c, run.h, run.r + i, n, bytes.data() + at, want);
      *missing += want - got;
      at += want;
    }
  }
  *missing += file.size - at;
  return bytes;
}
