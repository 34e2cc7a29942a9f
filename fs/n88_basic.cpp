/*
 * Tells an N88-BASIC disk by its allocation table and lists its files. Each disk form is tried in
 * turn: the first copy of the table must be readable and sound and must keep the system track's
 * clusters, or that form is refused with nothing reported. Once a form is accepted, later trouble
 * no longer refuses the disk but is noted as damage on the file system or on the file. The
 * directory walk then turns each entry's first cluster into sector runs through one chain object,
 * which also gives the free space.
 */
#include "n88_basic.h"

#include <algorithm>

#include "byte_fat.h"

namespace {

using namespace cluster_chains;

// Where a disk's system track lies and how large its clusters are.
struct Form {
  int systemTrack;  // the track index (2 * C + H)
  byte_fat::Table table;
};

// 2D: 40 cylinders, clusters of half a track; the system track C 18 H 1.
// 2DD: 80 cylinders, clusters of a whole track; the system track C 40 H 0.
constexpr Form kForms[] = {
    {37, {{0, 2 * 40 * 2, 8, 16}, 0}},
    {80, {{0, 2 * 80, 16, 16}, 0}},
};

constexpr int kDirectoryRecords = 12;
constexpr int kFatRecords[] = {14, 15, 16};

// A directory entry: 16 bytes.
constexpr int kEntryBytes = 16;
constexpr int kNameBytes = 6, kExtensionBytes = 3;
constexpr int kAttributesOffset = 9;
constexpr int kClusterOffset = 10;
constexpr std::uint8_t kUnused = 0xFF;  // the first byte of an entry never used: the end
constexpr std::uint8_t kErased = 0x00;  // the first byte of an erased entry
constexpr std::uint8_t kMachineCode = 0x01, kWriteProtected = 0x10, kEditProtected = 0x20,
                       kVerified = 0x40, kTokenized = 0x80;

// The type is one choice, with machine code tested first, while the protection flags add up: 0x81
// gives "machine", 0x90 "BASIC binary write-protected".
std::string attributesText(std::uint8_t attributes) {
  std::string text = attributes & kMachineCode ? "machine"
                     : attributes & kTokenized ? "BASIC binary"
                                               : "ascii";
  if (attributes & kWriteProtected) text += " write-protected";
  if (attributes & kEditProtected) text += " edit-protected";
  if (attributes & kVerified) text += " verified";
  return text;
}

// The clusters that hold the system track, which the table must keep.
std::vector<int> systemClusters(const Form& form) {
  const Layout& layout = form.table.layout;
  // Counted from the layout's first track. On 2D, 37 * 16 = 592, so the loop gives clusters 74 and
  // 75; on 2DD, 80 * 16 = 1280 gives cluster 80 alone.
  const int first = (form.systemTrack - layout.firstTrack) * layout.trackRecords;
  std::vector<int> clusters;
  for (int record = first; record < first + layout.trackRecords; record += layout.clusterRecords) {
    clusters.push_back(record / layout.clusterRecords);
  }
  return clusters;
}

std::optional<FileSystem> readForm(d88::D88Image& image, const Form& form) {
  const Layout& layout = form.table.layout;
  std::uint8_t fat[kSectorBytes];
  if (!readRecord(image, form.systemTrack, kFatRecords[0], fat)) return std::nullopt;
  std::optional<std::vector<Link>> links = byte_fat::soundLinks(form.table, fat);
  if (!links) return std::nullopt;
  for (const int cluster : systemClusters(form)) {
    if ((*links)[static_cast<std::size_t>(cluster)].kind != Link::Kind::kSystem) {
      return std::nullopt;
    }
  }
  FileSystem result;
  result.kind = "N88-BASIC";
  result.sectorBytes = kSectorBytes;
  result.clusterBytes = layout.clusterRecords * kSectorBytes;
  // Only the bytes that stand for clusters are compared, 160 in either form. A copy that can't be
  // read doesn't count as differing, and the sentence is added once at most.
  for (const int r : {kFatRecords[1], kFatRecords[2]}) {
    std::uint8_t copy[kSectorBytes];
    if (readRecord(image, form.systemTrack, r, copy) &&
        !std::equal(copy, copy + layout.clusters, fat)) {
      result.damage.push_back("the copies of the FAT differ");
      break;
    }
  }
  // The links are moved from here, so the check of the system clusters has to come before.
  Chains chains(layout, std::move(*links));
  bool ended = false;
  for (int r = 1; r <= kDirectoryRecords && !ended; ++r) {
    std::uint8_t record[kSectorBytes];
    if (!readRecord(image, form.systemTrack, r, record)) {
      result.damage.push_back(missingDirectoryRecord(form.systemTrack, r));
      // Later records may still list files, so the walk goes on.
      continue;
    }
    for (int at = 0; at < kSectorBytes; at += kEntryBytes) {
      const std::uint8_t* entry = record + at;
      if (entry[0] == kUnused) {
        // Ends the walk over the records too, not just this one.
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
      // No size is taken from the entry: it follows from the sectors found, so the chain must be
      // walked first.
      file.size = bytesOf(file.sectors);
      result.files.push_back(std::move(file));
    }
  }
  result.freeBytes = chains.freeBytes();
  result.systemSectors = {
      {form.systemTrack, form.systemTrack / 2, form.systemTrack % 2, 1, layout.trackRecords}};
  return result;
}

}  // namespace

std::optional<FileSystem> readN88Basic(d88::D88Image& image) {
  for (const Form& form : kForms) {
    std::optional<FileSystem> found = readForm(image, form);
    if (found) return found;
  }
  return std::nullopt;
}
