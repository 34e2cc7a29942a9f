#include "fat12.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "d88/coding.h"
#include "d88/raw_image.h"

namespace {

// A directory entry: 32 bytes.
constexpr int kEntryBytes = 32;
constexpr int kNameOffset = 0x00;  // 8 bytes of name, 3 of extension
constexpr int kAttributesOffset = 0x0B;
constexpr int kTimeOffset = 0x16;  // hours << 11 | minutes << 5 | seconds / 2
constexpr int kDateOffset = 0x18;  // (year - 1980) << 9 | month << 5 | day
constexpr int kClusterOffset = 0x1A;
constexpr int kSizeOffset = 0x1C;

constexpr std::uint8_t kEndOfDirectory = 0x00;  // the first byte of the first unused entry
constexpr std::uint8_t kErased = 0xE5;          // the first byte of an erased entry
constexpr std::uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolumeLabel = 0x08,
                       kFolder = 0x10, kArchive = 0x20;
constexpr std::uint8_t kLongNamePart = 0x0F;  // read-only, hidden, system and label at once

// A FAT12 file system has fewer clusters than this; more make a FAT16.
constexpr std::uint32_t kMostClusters = 4084;
// Cluster numbers: 0 free, 0xFF7 a bad cluster, 0xFF8 and up the end of a
// chain; the data area's first cluster is 2.
constexpr std::uint32_t kFreeCluster = 0x000, kBadCluster = 0xFF7, kEndOfChain = 0xFF8;
constexpr std::uint32_t kFirstCluster = 2;
// Folders inside folders are followed this deep.
constexpr int kDeepestFolder = 16;

// The parameters of the disks whose boot sector holds no parameter block
// (MS-DOS 1's, and the PC-98's and PC-88VA's 2HD disks): the FAT's first
// byte, the media byte, says which, with the sectors' size.
struct MediaParameters {
  std::uint8_t media;
  d88::BootParameters parameters;
};

d88::BootParameters parametersOf(std::uint32_t sectorBytes, std::uint32_t sectorsPerCluster,
                                 std::uint32_t rootEntries, std::uint32_t totalSectors,
                                 std::uint32_t media, std::uint32_t sectorsPerFat,
                                 std::uint32_t sectorsPerTrack, std::uint32_t heads) {
  d88::BootParameters parameters;
  parameters.sectorBytes = sectorBytes;
  parameters.sectorsPerCluster = sectorsPerCluster;
  parameters.reservedSectors = 1;
  parameters.fats = 2;
  parameters.rootEntries = rootEntries;
  parameters.totalSectors = totalSectors;
  parameters.mediaDescriptor = media;
  parameters.sectorsPerFat = sectorsPerFat;
  parameters.sectorsPerTrack = sectorsPerTrack;
  parameters.heads = heads;
  return parameters;
}

const MediaParameters kMediaParameters[] = {
    {0xFE, parametersOf(1024, 1, 192, 1232, 0xFE, 2, 8, 2)},  // 2HD: 77 x 2 x 8 x 1,024
    {0xFE, parametersOf(512, 1, 64, 320, 0xFE, 1, 8, 1)},     // 160 KB: 40 x 1 x 8 x 512
    {0xFC, parametersOf(512, 1, 64, 360, 0xFC, 2, 9, 1)},     // 180 KB: 40 x 1 x 9 x 512
    {0xFF, parametersOf(512, 2, 112, 640, 0xFF, 1, 8, 2)},    // 320 KB: 40 x 2 x 8 x 512
    {0xFD, parametersOf(512, 2, 112, 720, 0xFD, 2, 9, 2)},    // 360 KB: 40 x 2 x 9 x 512
};

// The parameters of a disk without a parameter block whose sectors are
// `sectorBytes` long, by its FAT's media byte: only where both copies of the
// FAT are there, alike, and start with the media byte and 0xFF 0xFF.
std::optional<d88::BootParameters> mediaParameters(d88::D88Image& image, int sizeCode,
                                                   std::uint32_t sectorBytes);

std::string trimmed(std::string bytes) {
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return bytes;
}

std::string attributesText(std::uint8_t attributes) {
  std::string text;
  if (attributes & kReadOnly) text += 'r';
  if (attributes & kHidden) text += 'h';
  if (attributes & kSystem) text += 's';
  if (attributes & kArchive) text += 'a';
  if (attributes & kFolder) text += 'd';
  return text;
}

std::string modifiedText(std::uint32_t date, std::uint32_t time) {
  if (date == 0) return "";
  char text[48];  // 19 are used: room for any value the compiler can see
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
  return text;
}

// The disk as the parameter block lays it out: which record each of its
// logical sectors is, and the areas.
class Fat12Disk {
 public:
  Fat12Disk(d88::D88Image& image, const d88::BootParameters& parameters, int sizeCode)
      : image(image), parameters(parameters), sizeCode(sizeCode) {
    // A one-sided disk is stored either with a track per cylinder or on the
    // even track indices, as two-sided ones are.
    oneTrackPerCylinder = parameters.heads == 1 && image.trackPresent(1);
  }

  // Where logical sector `sector` lies.
  SectorRun at(std::uint32_t sector) const {
    const std::uint32_t perTrack = parameters.sectorsPerTrack;
    SectorRun run;
    run.c = static_cast<int>(sector / (perTrack * parameters.heads));
    run.h = static_cast<int>(sector / perTrack % parameters.heads);
    run.r = static_cast<int>(sector % perTrack) + 1;
    run.track = oneTrackPerCylinder ? run.c : 2 * run.c + run.h;
    run.count = 1;
    return run;
  }

  // Reads `count` logical sectors from `first` into `dest`; false when one
  // of them is missing or short.
  bool read(std::uint32_t first, std::uint32_t count, std::uint8_t* dest) {
    bool whole = true;
    for (std::uint32_t i = 0; i < count; ++i) {
      const SectorRun where = at(first + i);
      const int bytes = static_cast<int>(parameters.sectorBytes);
      whole = image.readSector(where.track, where.c, where.h, where.r, sizeCode,
                               dest + std::size_t{i} * bytes, bytes) == bytes &&
              whole;
    }
    return whole;
  }

  d88::D88Image& image;
  const d88::BootParameters parameters;
  const int sizeCode;
  bool oneTrackPerCylinder = false;
};

// The FAT's entry for `cluster`: 12 bits, two entries in three bytes.
std::uint32_t fatEntry(const std::vector<std::uint8_t>& fat, std::uint32_t cluster) {
  const std::size_t at = cluster * 3 / 2;
  if (at + 1 >= fat.size()) return kBadCluster;
  const std::uint32_t pair = d88::decodeFixed16(fat.data() + at);
  return cluster % 2 == 0 ? pair & 0x0FFF : pair >> 4;
}

// The reading of one file system: the FAT, the areas, and which file owns
// each cluster so far.
struct Reading {
  Fat12Disk& disk;
  std::vector<std::uint8_t> fat;
  std::uint32_t dataStart = 0;  // the logical sector of cluster 2
  std::uint32_t clusters = 0;   // in the data area
  std::map<std::uint32_t, std::string> owner;
  // The clusters read as folders, each read once, so that folders that
  // share clusters can't make the reading longer than the disk.
  std::set<std::uint32_t> folderClusters;
  FileSystem result;

  std::uint32_t clusterSectors() const { return disk.parameters.sectorsPerCluster; }
  std::uint32_t firstSector(std::uint32_t cluster) const {
    return dataStart + (cluster - kFirstCluster) * clusterSectors();
  }

  // The clusters of the chain from `start`, each once, with damage said in
  // `*damage` of what `name` calls it.
  std::vector<std::uint32_t> chain(std::uint32_t start, const std::string& name,
                                   std::vector<std::string>* damage) {
    std::vector<std::uint32_t> clusters;
    std::set<std::uint32_t> seen;
    for (std::uint32_t cluster = start;;) {
      if (cluster < kFirstCluster || cluster >= kFirstCluster + this->clusters) {
        damage->push_back(cluster == kFreeCluster
                              ? "its cluster chain reaches a free cluster"
                              : "its cluster chain runs past the disk, to cluster " +
                                    std::to_string(cluster));
        break;
      }
      if (!seen.insert(cluster).second) {
        damage->push_back("its cluster chain loops at cluster " + std::to_string(cluster));
        break;
      }
      // The rest of a chain that crosses another's is that one's: each
      // cluster is given to one file, so that files that share one long
      // chain can't make the listing long.
      const auto [at, added] = owner.emplace(cluster, name);
      if (!added) {
        damage->push_back("its cluster chain crosses that of " + at->second + " at cluster " +
                          std::to_string(cluster));
        break;
      }
      clusters.push_back(cluster);
      const std::uint32_t next = fatEntry(fat, cluster);
      if (next >= kEndOfChain) break;
      if (next == kBadCluster) {
        damage->push_back("its cluster chain reaches a cluster marked bad");
        break;
      }
      cluster = next;
    }
    return clusters;
  }

  // The runs of sectors of `clusters`, neighbouring records of a track
  // joined.
  std::vector<SectorRun> runs(const std::vector<std::uint32_t>& clusters) const {
    std::vector<SectorRun> runs;
    for (const std::uint32_t cluster : clusters) {
      for (std::uint32_t i = 0; i < clusterSectors(); ++i) {
        appendRun(&runs, disk.at(firstSector(cluster) + i));
      }
    }
    return runs;
  }

  // The entries of a folder, `bytes` of them, its files listed behind
  // `path` ("GAMES\\"); `depth` folders deep.
  void readEntries(const std::vector<std::uint8_t>& bytes, const std::string& path,
                   const std::string& shownPath, int depth) {
    for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
      const std::uint8_t* entry = bytes.data() + at;
      if (entry[kNameOffset] == kEndOfDirectory) break;
      const std::uint8_t attributes = entry[kAttributesOffset];
      if (entry[kNameOffset] == kErased || attributes == kLongNamePart) continue;
      const std::string name(reinterpret_cast<const char*>(entry + kNameOffset), 8);
      const std::string extension(reinterpret_cast<const char*>(entry + kNameOffset + 8), 3);
      if (attributes & kVolumeLabel) {
        if (depth == 0 && result.labelBytes.empty()) result.labelBytes = trimmed(name + extension);
        continue;
      }
      if (name == ".       " || name == "..      ") continue;
      DiskFile file;
      file.nameBytes = path + name + extension;
      // 0x05 stands for a name's first byte 0xE5, a Shift_JIS lead byte.
      std::string shownName = trimmed(name);
      if (!shownName.empty() && shownName[0] == 0x05) shownName[0] = static_cast<char>(0xE5);
      file.shownBytes =
          shownPath + shownName + (trimmed(extension).empty() ? "" : "." + trimmed(extension));
      file.attributes = attributesText(attributes);
      file.modified = modifiedText(d88::decodeFixed16(entry + kDateOffset),
                                   d88::decodeFixed16(entry + kTimeOffset));
      const std::uint32_t start = d88::decodeFixed16(entry + kClusterOffset);
      const bool folder = (attributes & kFolder) != 0;
      file.folder = folder;
      file.size = folder ? 0 : d88::decodeFixed32(entry + kSizeOffset);
      std::vector<std::uint32_t> clusters;
      if (start != kFreeCluster || folder) clusters = chain(start, file.shownBytes, &file.damage);
      const std::uint64_t clusterBytes =
          std::uint64_t{clusterSectors()} * disk.parameters.sectorBytes;
      const std::uint64_t needed =
          (static_cast<std::uint64_t>(file.size) + clusterBytes - 1) / clusterBytes;
      if (!folder && clusters.size() != needed && file.damage.empty()) {
        file.damage.push_back("its size, " + std::to_string(file.size) + " bytes, takes " +
                              std::to_string(needed) + " clusters, but its chain has " +
                              std::to_string(clusters.size()));
      }
      file.sectors = runs(clusters);
      result.files.push_back(file);
      if (folder && !clusters.empty() && depth < kDeepestFolder) {
        // The folder's files come after it; their reading may move it.
        const std::size_t index = result.files.size() - 1;
        std::vector<std::string> damage;
        readFolder(clusters, file.nameBytes + "\\", file.shownBytes + "/", depth + 1, &damage);
        std::vector<std::string>& said = result.files[index].damage;
        said.insert(said.end(), damage.begin(), damage.end());
      }
    }
  }

  void readFolder(const std::vector<std::uint32_t>& clusters, const std::string& path,
                  const std::string& shownPath, int depth, std::vector<std::string>* damage) {
    const std::size_t clusterBytes = std::size_t{clusterSectors()} * disk.parameters.sectorBytes;
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t cluster : clusters) {
      if (!folderClusters.insert(cluster).second) break;  // read as a folder already
      bytes.resize(bytes.size() + clusterBytes);
      if (!disk.read(firstSector(cluster), clusterSectors(),
                     bytes.data() + bytes.size() - clusterBytes)) {
        damage->push_back("some of its sectors are missing or short");
      }
    }
    readEntries(bytes, path, shownPath, depth);
  }
};

std::optional<d88::BootParameters> mediaParameters(d88::D88Image& image, int sizeCode,
                                                   std::uint32_t sectorBytes) {
  for (const MediaParameters& known : kMediaParameters) {
    if (known.parameters.sectorBytes != sectorBytes) continue;
    Fat12Disk disk(image, known.parameters, sizeCode);
    const std::uint32_t perFat = known.parameters.sectorsPerFat;
    std::vector<std::uint8_t> fats(std::size_t{2} * perFat * sectorBytes);
    if (!disk.read(1, 2 * perFat, fats.data())) continue;
    const auto second = fats.begin() + static_cast<std::ptrdiff_t>(perFat * sectorBytes);
    if (fats[0] == known.media && fats[1] == 0xFF && fats[2] == 0xFF &&
        std::equal(fats.begin(), second, second)) {
      return known.parameters;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileSystem> readFat12(d88::D88Image& image) {
  // The boot sector, of whatever size its record says.
  std::uint8_t boot[1024];
  int sizeCode = 0, got = 0;
  for (; sizeCode <= 3 && got == 0; ++sizeCode) {
    got = image.readSector(0, 0, 0, 1, sizeCode, boot, 128 << sizeCode);
  }
  --sizeCode;
  std::optional<d88::BootParameters> parameters =
      d88::bootParameters(boot, static_cast<std::size_t>(got));
  if (!parameters && got > 0) {
    parameters = mediaParameters(image, sizeCode, static_cast<std::uint32_t>(got));
  }
  if (!parameters || parameters->sectorBytes != 128u << sizeCode ||
      got != static_cast<int>(parameters->sectorBytes)) {
    return std::nullopt;
  }
  Fat12Disk disk(image, *parameters, sizeCode);
  Reading reading{disk, {}, 0, 0, {}, {}, {}};
  FileSystem& result = reading.result;
  result.kind = "FAT12";
  result.sectorBytes = static_cast<int>(parameters->sectorBytes);
  const std::uint32_t sectorBytes = parameters->sectorBytes;
  const std::uint32_t fatBytes = parameters->sectorsPerFat * sectorBytes;
  const std::uint32_t rootStart =
      parameters->reservedSectors + parameters->fats * parameters->sectorsPerFat;
  const std::uint32_t rootSectors =
      (parameters->rootEntries * kEntryBytes + sectorBytes - 1) / sectorBytes;
  reading.dataStart = rootStart + rootSectors;
  if (parameters->sectorsPerFat == 0 || reading.dataStart >= parameters->totalSectors) {
    return std::nullopt;
  }
  reading.clusters = (parameters->totalSectors - reading.dataStart) / parameters->sectorsPerCluster;
  if (reading.clusters > kMostClusters || fatBytes < (reading.clusters + 2) * 3 / 2) {
    return std::nullopt;
  }
  // The first FAT starts with the media byte and two entries' worth of 0xFF.
  reading.fat.resize(fatBytes);
  const bool fatWhole =
      disk.read(parameters->reservedSectors, parameters->sectorsPerFat, reading.fat.data());
  if (reading.fat[0] != parameters->mediaDescriptor && reading.fat[0] < 0xF0) return std::nullopt;
  if (reading.fat[1] != 0xFF || reading.fat[2] != 0xFF) return std::nullopt;
  if (!fatWhole) result.damage.push_back("some sectors of the FAT are missing or short");
  if (parameters->fats == 2) {
    std::vector<std::uint8_t> copy(fatBytes);
    const bool copyWhole = disk.read(parameters->reservedSectors + parameters->sectorsPerFat,
                                     parameters->sectorsPerFat, copy.data());
    if (copyWhole && fatWhole && copy != reading.fat) {
      result.damage.push_back("the two copies of the FAT differ");
    }
  }
  result.clusterBytes = static_cast<int>(parameters->sectorsPerCluster * sectorBytes);
  std::vector<std::uint8_t> root(std::size_t{rootSectors} * sectorBytes);
  if (!disk.read(rootStart, rootSectors, root.data())) {
    result.damage.push_back("some sectors of the root folder are missing or short");
  }
  reading.readEntries(root, "", "", 0);
  // The boot sector, the FATs and the root folder.
  for (std::uint32_t sector = 0; sector < reading.dataStart; ++sector) {
    appendRun(&result.systemSectors, disk.at(sector));
  }
  std::uint32_t free = 0;
  for (std::uint32_t cluster = kFirstCluster; cluster < kFirstCluster + reading.clusters;
       ++cluster) {
    if (fatEntry(reading.fat, cluster) == kFreeCluster) ++free;
  }
  result.freeBytes = std::int64_t{free} * result.clusterBytes;
  return result;
}
