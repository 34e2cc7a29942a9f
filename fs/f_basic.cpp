#include "f_basic.h"

#include "byte_fat.h"

namespace {

using namespace cluster_chains;

constexpr int kSystemTrack = 2;  // C 1 H 0: the table and the directory
constexpr int kFatRecord = 1;
constexpr int kFirstEntry = 5;  // the table's byte of cluster 0
// The directory: records 4..16 of track 2, then 1..16 of track 3.
constexpr int kDirectoryFirstRecord = 4;
constexpr int kDirectoryEndTrack = 4;
constexpr int kTrackRecords = 16;
// Clusters of half a track from C 2 H 0 on; 0xC0 ends a chain with one record used.
constexpr byte_fat::Table kTable = {{4, 2 * (80 - 4), 8, kTrackRecords}, 1};

// A directory entry: 32 bytes.
constexpr int kEntryBytes = 32;
constexpr int kNameBytes = 8;
constexpr int kTypeOffset = 11;    // 0 BASIC, 1 data, 2 machine code
constexpr int kAsciiOffset = 12;   // 0x00 binary, 0xFF ASCII
constexpr int kRandomOffset = 13;  // 0x00 sequential, 0xFF random access
constexpr int kClusterOffset = 14;
constexpr std::uint8_t kUnused = 0xFF;  // the first byte of an entry never used: the end
constexpr std::uint8_t kErased = 0x00;  // the first byte of an erased entry

std::string attributesText(const std::uint8_t* entry) {
  static const char* const kTypes[] = {"BASIC", "data", "machine"};
  std::string text = kTypes[entry[kTypeOffset]];
  text += entry[kAsciiOffset] == 0xFF ? " ascii" : " binary";
  if (entry[kRandomOffset] == 0xFF) text += " random";
  return text;
}

bool isSoundEntry(const std::uint8_t* entry) {
  return entry[kTypeOffset] <= 2 && (entry[kAsciiOffset] == 0x00 || entry[kAsciiOffset] == 0xFF) &&
         (entry[kRandomOffset] == 0x00 || entry[kRandomOffset] == 0xFF);
}

}  // namespace

std::optional<FileSystem> readFBasic(d88::D88Image& image) {
  std::uint8_t fat[kSectorBytes];
  if (!readRecord(image, kSystemTrack, kFatRecord, fat)) return std::nullopt;
  if (fat[0] != 0x00 || fat[1] != 0xFF || fat[2] != 0xFF || fat[3] != 0xFF || fat[4] != 0xFF) {
    return std::nullopt;
  }
  std::optional<std::vector<Link>> links = byte_fat::soundLinks(kTable, fat + kFirstEntry);
  if (!links) return std::nullopt;
  FileSystem result;
  result.kind = "F-BASIC";
  result.sectorBytes = kSectorBytes;
  result.clusterBytes = kTable.layout.clusterRecords * kSectorBytes;
  Chains chains(kTable.layout, std::move(*links));
  bool ended = false;
  int index = 0;
  for (int track = kSystemTrack; track < kDirectoryEndTrack && !ended; ++track) {
    for (int r = track == kSystemTrack ? kDirectoryFirstRecord : 1; r <= kTrackRecords && !ended;
         ++r) {
      std::uint8_t record[kSectorBytes];
      if (!readRecord(image, track, r, record)) {
        result.damage.push_back(missingDirectoryRecord(track, r));
        continue;
      }
      for (int at = 0; at < kSectorBytes; at += kEntryBytes, ++index) {
        const std::uint8_t* entry = record + at;
        if (entry[0] == kUnused) {
          ended = true;
          break;
        }
        if (entry[0] == kErased) continue;
        if (!isSoundEntry(entry)) {
          result.damage.push_back("directory entry " + std::to_string(index) +
                                  " is none F-BASIC writes");
          continue;
        }
        DiskFile file;
        file.nameBytes.assign(reinterpret_cast<const char*>(entry), kNameBytes);
        file.shownBytes = trimmed(file.nameBytes);
        file.attributes = attributesText(entry);
        file.sectors = chains.sectors(entry[kClusterOffset], file.shownBytes, &file.damage);
        file.size = bytesOf(file.sectors);
        result.files.push_back(std::move(file));
      }
    }
  }
  result.freeBytes = chains.freeBytes();
  // The boot record, the ID record, the table and the directory: tracks 0..3.
  result.systemSectors =
      recordRuns({0, 0, 0, kTrackRecords}, 0, kTable.layout.firstTrack * kTrackRecords);
  return result;
}
