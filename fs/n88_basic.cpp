#include "n88_basic.h"

#include "byte_fat.h"

namespace {

using namespace byte_fat;

constexpr int kSystemTrack = 37;  // C 18 H 1
constexpr int kDirectoryRecords = 12;
constexpr int kFatRecords[] = {14, 15, 16};
constexpr Layout kLayout = {0, 2 * 80, 0};

// A directory entry: 16 bytes.
constexpr int kEntryBytes = 16;
constexpr int kNameBytes = 6, kExtensionBytes = 3;
constexpr int kAttributesOffset = 9;
constexpr int kClusterOffset = 10;
constexpr std::uint8_t kUnused = 0xFF;  // the first byte of an entry never used: the end
constexpr std::uint8_t kErased = 0x00;  // the first byte of an erased entry
constexpr std::uint8_t kMachineCode = 0x01, kWriteProtected = 0x10, kEditProtected = 0x20,
                       kVerified = 0x40, kTokenized = 0x80;

std::string attributesText(std::uint8_t attributes) {
  std::string text = attributes & kMachineCode ? "machine"
                     : attributes & kTokenized ? "BASIC binary"
                                               : "ascii";
  if (attributes & kWriteProtected) text += " write-protected";
  if (attributes & kEditProtected) text += " edit-protected";
  if (attributes & kVerified) text += " verified";
  return text;
}

}  // namespace

std::optional<FileSystem> readN88Basic(d88::D88Image& image) {
  std::uint8_t fat[kSectorBytes];
  if (!readRecord(image, kSystemTrack, kFatRecords[0], fat)) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> entries = soundTable(kLayout, fat);
  if (!entries) return std::nullopt;
  if ((*entries)[kSystemTrack * 2] != kReserved || (*entries)[kSystemTrack * 2 + 1] != kReserved) {
    return std::nullopt;
  }
  FileSystem result;
  result.kind = "N88-BASIC";
  result.sectorBytes = kSectorBytes;
  result.clusterBytes = kClusterSectors * kSectorBytes;
  for (const int r : {kFatRecords[1], kFatRecords[2]}) {
    std::uint8_t copy[kSectorBytes];
    if (readRecord(image, kSystemTrack, r, copy) &&
        !std::equal(copy, copy + kLayout.clusters, fat)) {
      result.damage.push_back("the copies of the FAT differ");
      break;
    }
  }
  Chains chains(kLayout, std::move(*entries));
  bool ended = false;
  int index = 0;
  for (int r = 1; r <= kDirectoryRecords && !ended; ++r) {
    std::uint8_t record[kSectorBytes];
    if (!readRecord(image, kSystemTrack, r, record)) {
      result.damage.push_back("directory record R " + std::to_string(r) + " is missing or short");
      index += kSectorBytes / kEntryBytes;
      continue;
    }
    for (int at = 0; at < kSectorBytes; at += kEntryBytes, ++index) {
      const std::uint8_t* entry = record + at;
      if (entry[0] == kUnused) {
        ended = true;
        break;
      }
      if (entry[0] == kErased) continue;
      DiskFile file;
      const std::string name(reinterpret_cast<const char*>(entry), kNameBytes);
      const std::string extension(reinterpret_cast<const char*>(entry + kNameBytes),
                                  kExtensionBytes);
      file.nameBytes = name + extension;
      file.shownBytes =
          trimmed(name) + (trimmed(extension).empty() ? "" : "." + trimmed(extension));
      file.attributes = attributesText(entry[kAttributesOffset]);
      file.sectors = chains.sectors(entry[kClusterOffset], file.shownBytes, &file.damage);
      file.size = bytesOf(file.sectors);
      result.files.push_back(std::move(file));
    }
  }
  result.freeBytes = chains.freeBytes();
  result.systemSectors = wholeTracks(kSystemTrack, kSystemTrack + 1);
  return result;
}
