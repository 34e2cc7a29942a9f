/*
 * Reads a Hu-BASIC disk into a listing of files, damage and free space. The tracks present pick
 * one of three layouts, and the cluster table is then checked as a whole: a table record that
 * can't be read, or an entry outside the accepted values, means no file system. Once the table has
 * passed, trouble in the directory is noted as damage and the reading goes on. The table's entries
 * become links, and the chain object made of them turns the first cluster of a directory entry
 * into sector runs.
 */
#include "hu_basic.h"

#include <algorithm>
#include <cstdio>

#include "cluster_chains.h"
#include "d88/coding.h"

namespace {

using namespace cluster_chains;

constexpr int kClusterRecords = 16;
constexpr int kEntriesPerTableRecord = 128;  // with the high bits, where kept, after them

// Where one density's table and directory lie.
struct Form {
  int trackRecords;
  int clusters;
  // These are logical records, counted from 0 at the start of the disk across its tracks, whereas
  // R counts from 1 within a track.
  int tableRecord, tableRecords;
  int directoryRecord, directoryRecords;
  int systemClusters;
};

constexpr Form k2D = {16, 80, 14, 1, 16, 16, 2};
constexpr Form k2DD = {16, 160, 14, 2, 16, 16, 2};
// The directory's records, 32 to 47, end just where the three system clusters of 16 records do.
constexpr Form k2HD = {26, 250, 28, 2, 32, 16, 3};

constexpr std::uint8_t kFreeEntry = 0x00;
constexpr std::uint8_t kLastCluster = 0x80;  // 0x80 + k: records 0..k of the last cluster used
constexpr std::uint8_t kSystemChainStart = 0x01, kSystemChainEnd = 0x8F;

// A directory entry: 32 bytes.
constexpr int kEntryBytes = 32;
constexpr int kNameOffset = 0x01, kNameBytes = 13, kExtensionBytes = 3;
constexpr int kPasswordOffset = 0x11;
constexpr int kSizeOffset = 0x12;
constexpr int kLoadOffset = 0x14, kRunOffset = 0x16;
constexpr int kDateOffset = 0x18;       // year, month << 4 | weekday, day, hour, minute: BCD
constexpr int kClusterOffset = 0x1E;    // low seven bits, then the bits above them
constexpr std::uint8_t kUnused = 0xFF;  // the mode of an entry never used: the end
constexpr std::uint8_t kErased = 0x00;  // the mode of an erased entry
// Either of the two ASCII bits marks a text file, so this is a mask to test against and not a
// value to compare with.
constexpr std::uint8_t kBinary = 0x01, kBasic = 0x02, kAscii = 0x04 | 0x08, kHidden = 0x10,
                       kVerified = 0x20, kReadOnly = 0x40, kDirectory = 0x80;
constexpr std::uint8_t kNoPassword = 0x20;

// The track index and R of logical record `record`.
std::pair<int, int> place(const Form& form, int record) {
  // Record 14 on 2D is track 0, R 15; record 28 on 2HD is track 1, R 3.
  return {record / form.trackRecords, record % form.trackRecords + 1};
}

bool readLogical(d88::D88Image& image, const Form& form, int record, std::uint8_t* dest) {
  const auto [track, r] = place(form, record);
  return readRecord(image, track, r, dest);
}

// The density by the tracks there: 26 records a track is 2HD; a track at
// C 40 is 2DD.
const Form& formOf(d88::D88Image& image) {
  std::uint8_t record[kSectorBytes];
  // Only the success of the read matters, not the bytes. This test comes first, since a 2HD disk
  // can have a track at C 40 too and would otherwise pass for 2DD.
  if (readRecord(image, 1, k2D.trackRecords + 1, record)) return k2HD;
  return image.trackPresent(2 * 40) ? k2DD : k2D;
}

// A cluster number as the table and the directory store it: seven bits,
// and those above them. Negative where the low byte has its top bit set.
int clusterOf(std::uint8_t low, std::uint8_t high) { return low < 0x80 ? high << 7 | low : -1; }

std::string bcdText(const std::uint8_t* date) {
  const auto digits = [](std::uint8_t byte) {
    // A half-byte above 9 gives -1, which the range checks below turn into an empty date.
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9 ? (byte >> 4) * 10 + (byte & 0x0F) : -1;
  };
  // The month is a plain half-byte, not BCD: 0xC is December. The weekday beside it is dropped.
  const int year = digits(date[0]), month = date[1] >> 4, day = digits(date[2]),
            hour = digits(date[3]), minute = digits(date[4]);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59) {
    return "";
  }
  char text[48];
  // Two-digit years below 80 fall in the 2000s, so 0x79 is 2079 and 0x80 is 1980.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", (year < 80 ? 2000 : 1900) + year,
                month, day, hour, minute);
  return text;
}

std::string attributesText(const std::uint8_t* entry) {
  // Where several type bits are set, the first match wins, in the order binary, BASIC, ascii. The
  // caller has already refused a mode with no type bit, so what is left over is a directory.
  const std::uint8_t mode = entry[0];
  std::string text = mode & kBinary  ? "binary"
                     : mode & kBasic ? "BASIC"
                     : mode & kAscii ? "ascii"
                                     : "directory";
  if (mode & kHidden) text += " hidden";
  if (mode & kVerified) text += " verified";
  if (mode & kReadOnly) text += " read-only";
  if (entry[kPasswordOffset] != kNoPassword) text += " password";
  return text;
}

// Strips spaces and zero bytes from the end only. A blank field gives an empty string, by which
// the caller leaves out the dot before an extension.
std::string withoutPadding(const std::uint8_t* field, int length) {
  std::string bytes(reinterpret_cast<const char*>(field), static_cast<std::size_t>(length));
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
  return bytes;
}

}  // namespace

std::optional<FileSystem> readHuBasic(d88::D88Image& image) {
  const Form& form = formOf(image);
  std::vector<std::uint8_t> table(static_cast<std::size_t>(form.tableRecords) * kSectorBytes);
  for (int i = 0; i < form.tableRecords; ++i) {
    if (!readLogical(image, form, form.tableRecord + i, table.data() + i * kSectorBytes)) {
      return std::nullopt;
    }
  }
  // Seven bits reach cluster 127, enough for the 80 clusters of 2D. The larger disks need the high
  // bytes, and on 2D that half of the record is not looked at.
  const bool highBits = form.clusters > kEntriesPerTableRecord;
  std::vector<Link> links;
  for (int cluster = 0; cluster < form.clusters; ++cluster) {
    // Cluster 130 is byte 2 of the second table record, with its high bits at byte 130 of that
    // record.
    const std::size_t at = static_cast<std::size_t>(
        cluster / kEntriesPerTableRecord * kSectorBytes + cluster % kEntriesPerTableRecord);
    const std::uint8_t low = table[at], high = highBits ? table[at + kEntriesPerTableRecord] : 0;
    const int next = clusterOf(low, high);
    if (cluster < form.systemClusters) {
      // Cluster 0 must link to cluster 1, and each further system cluster must hold 0x8F; on 2HD
      // that is both 1 and 2. This fixed pattern is the main sign of the format.
      if (high != 0 || low != (cluster == 0 ? kSystemChainStart : kSystemChainEnd)) {
        return std::nullopt;
      }
      links.push_back({Link::Kind::kSystem, 0});
    } else if (low == kFreeEntry && high == 0) {
      links.push_back({Link::Kind::kFree, 0});
    } else if (high == 0 && low >= kLastCluster && low <= kSystemChainEnd) {
      // The link carries a count of records: 0x80 gives 1 and 0x8F gives all 16.
      links.push_back({Link::Kind::kEnd, low - kLastCluster + 1});
    } else if (next >= 0 && next < form.clusters && next != cluster) {
      links.push_back({Link::Kind::kNext, next});
    } else {
      return std::nullopt;
    }
  }
  // Clusters count from track 0 here, so the table and the directory lie inside the system
  // clusters.
  const Layout layout = {0, form.clusters, kClusterRecords, form.trackRecords};
  FileSystem result;
  result.kind = "Hu-BASIC";
  result.sectorBytes = kSectorBytes;
  result.clusterBytes = kClusterRecords * kSectorBytes;
  Chains chains(layout, std::move(links));
  bool ended = false;
  int index = 0;
  for (int record = form.directoryRecord;
       record < form.directoryRecord + form.directoryRecords && !ended; ++record) {
    std::uint8_t bytes[kSectorBytes];
    if (!readLogical(image, form, record, bytes)) {
      const auto [track, r] = place(form, record);
      result.damage.push_back(missingDirectoryRecord(track, r));
      // Steps over the lost record's entries, so that the numbers in later damage messages still
      // give an entry's place in the directory.
      index += kSectorBytes / kEntryBytes;
      continue;
    }
    for (int at = 0; at < kSectorBytes; at += kEntryBytes, ++index) {
      const std::uint8_t* entry = bytes + at;
      if (entry[0] == kUnused) {
        // The break leaves only this record; the flag also stops the loop over records, as nothing
        // after the first unused entry is read.
        ended = true;
        break;
      }
      if (entry[0] == kErased) continue;
      // A mode with flags alone, such as 0x40, has no type and is reported instead of listed.
      if ((entry[0] & (kBinary | kBasic | kAscii | kDirectory)) == 0) {
        result.damage.push_back("directory entry " + std::to_string(index) +
                                " is none Hu-BASIC writes");
        continue;
      }
      DiskFile file;
      file.nameBytes.assign(reinterpret_cast<const char*>(entry + kNameOffset),
                            kNameBytes + kExtensionBytes);
      const std::string extension =
          withoutPadding(entry + kNameOffset + kNameBytes, kExtensionBytes);
      file.shownBytes = withoutPadding(entry + kNameOffset, kNameBytes) +
                        (extension.empty() ? "" : "." + extension);
      file.attributes = attributesText(entry);
      file.folder = (entry[0] & (kBinary | kBasic | kAscii)) == 0;
      file.modified = bcdText(entry + kDateOffset);
      const int start = clusterOf(entry[kClusterOffset], entry[kClusterOffset + 1]);
      if (start < 0) {
        // The file is still listed, without sectors, and this damage also keeps the size check
        // below quiet.
        file.damage.push_back("its first cluster is none Hu-BASIC writes");
      } else {
        file.sectors = chains.sectors(start, file.shownBytes, &file.damage);
      }
      const std::int64_t held = bytesOf(file.sectors);
      if (entry[0] & (kBinary | kBasic)) {
        // The size field counts a BASIC or machine-code file's bytes; an
        // ASCII file is its records, up to the end mark in its text.
        file.size = d88::decodeFixed16(entry + kSizeOffset);
        // An empty file still takes one record, because the end entry of a chain can't count fewer
        // than one.
        const std::int64_t needed =
            std::max<std::int64_t>(1, (file.size + kSectorBytes - 1) / kSectorBytes);
        // A chain already reported as damaged would mostly fail this as well, so the mismatch is
        // told only when nothing else was.
        if (needed != held / kSectorBytes && file.damage.empty()) {
          file.damage.push_back("its size, " + std::to_string(file.size) + " bytes, takes " +
                                std::to_string(needed) + " records, but its chain has " +
                                std::to_string(held / kSectorBytes));
        }
      } else {
        // The size of an ASCII file is thus a whole number of records and can exceed its text.
        file.size = file.folder ? 0 : held;
      }
      if (entry[0] & kBinary) {
        file.loadAddress = static_cast<int>(d88::decodeFixed16(entry + kLoadOffset));
        file.runAddress = static_cast<int>(d88::decodeFixed16(entry + kRunOffset));
      }
      result.files.push_back(std::move(file));
    }
  }
  result.freeBytes = chains.freeBytes();
  // On 2D this is 32 records, the whole of tracks 0 and 1; on 2HD it is 48, track 0 and the first
  // 22 records of track 1.
  result.systemSectors = recordRuns(layout, 0, form.systemClusters * kClusterRecords);
  return result;
}
