/*
 * Examines one disk of a D88 image and words what is odd about it as findings. inspectDisk selects
 * the disk, walks its present tracks into summaries and infers a layout from them, which the
 * header checks then compare with the media byte. The system-disk reads follow, and the checksums
 * are joined last. Calls share one static read buffer and change the image's selected disk, so one
 * must end before the next begins. chainFindings covers the bytes behind the last disk, which
 * belong to no single report.
 */
#include "info/disk_report.h"

#include <algorithm>
#include <map>
#include <set>

#include "d88/coding.h"
#include "tool/extraction_plan.h"
#include "tool/system_disk.h"

namespace {

// Byte offsets in a disk header that the reader doesn't decode.
constexpr int kNameFieldSize = 17;  // the name and its terminating zero
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kTrackTableOffset = 32;
// Some tools write a header of 672 bytes, with a table of 160 tracks.
constexpr int kShortHeaderSize = 672;
constexpr int kShortHeaderTracks = 160;

constexpr int kFmDensity = 0x40;
constexpr int kDeletedMark = 0x10;

// A track of more bytes than this holds high-density data.
constexpr int kHighDensityTrackBytes = 5000;
// A disk of more cylinders than this is a double-track (80-cylinder) one.
constexpr int kMaxDoubleDensityCylinders = 45;

std::string number(std::int64_t value) { return std::to_string(value); }

// Entries are 4 bytes each from byte 32 on, so entry 160 lies at 32 + 4 * 160 = 672, just where a
// short header has already ended.
std::uint32_t tableEntry(const std::uint8_t* header, int track) {
  return decodeFixed32(header + kTrackTableOffset + 4 * track);
}

// Keys come in ascending order and only a higher count replaces the best, so a tie goes to the
// lowest key: {8: 3, 16: 3} gives 8. An empty tally gives Key{}, which is 0 for numbers.
template <typename Key>
Key mostCommon(const std::map<Key, int>& tally) {
  Key best{};
  int bestCount = 0;
  for (const auto& [key, count] : tally) {
    if (count > bestCount) {
      best = key;
      bestCount = count;
    }
  }
  return best;
}

// Gathers all the counts in a single walk of the track. A record can be counted under several
// problems at once, so the counts don't add up to the number of records.
TrackSummary summarizeTrack(D88Image& image, int track) {
  TrackSummary summary;
  summary.track = track;
  // The identifiers, C H R N packed in one number, to count the repeated ones.
  std::vector<std::uint32_t> ids;
  std::map<int, int> sizeCodes;
  summary.end = image.walkTrack(track, [&](const TrackRecord& record) {
    // `records` is 0 only at the first record, whose count and C and H stand for the track. The
    // increment must stay below this test.
    if (summary.records == 0) {
      summary.statedCount = record.count;
      summary.firstC = record.c;
      summary.firstH = record.h;
    } else if (record.count != summary.statedCount) {
      summary.countsDiffer = true;
    }
    ++summary.records;
    if (record.deleted == kDeletedMark) ++summary.deleted;
    if (record.status == 0xA0 || record.status == 0xB0) ++summary.crcErrors;
    if (record.status == 0xE0 || record.status == 0xF0) ++summary.missingMarks;
    if (record.density == kFmDensity) ++summary.fmRecords;
    if (record.dataPresent < record.dataLength) ++summary.truncated;
    // N is tested first so that the shift stays small: an N above 7 is a mismatch without being
    // shifted. N = 2 calls for 512 bytes.
    if (record.n > 7 || record.dataLength != kSizeCodeZeroBytes << record.n) {
      ++summary.lengthMismatch;
    }
    ids.push_back(static_cast<std::uint32_t>(record.c) << 24 |
                  static_cast<std::uint32_t>(record.h) << 16 |
                  static_cast<std::uint32_t>(record.r) << 8 | static_cast<std::uint32_t>(record.n));
    ++sizeCodes[record.n];
    // The stated length is added, not the bytes present, so a track cut short by the file's end
    // still weighs at its full size when the layout is inferred.
    summary.dataBytes += record.dataLength;
    return true;
  });
  std::sort(ids.begin(), ids.end());
  // std::unique drops only neighbours that are equal, hence the sort. What it leaves over is each
  // repeat after the first: three records of one identifier count as 2.
  summary.duplicates = static_cast<int>(ids.end() - std::unique(ids.begin(), ids.end()));
  summary.commonN = mostCommon(sizeCodes);
  return summary;
}

void add(DiskReport& report, const char* code, int track, std::string message) {
  report.findings.push_back({code, report.index, track, std::move(message)});
}

// Each kind of problem makes at most one finding per track, which carries the number of records
// affected.
void findRecordProblems(DiskReport& report, const TrackSummary& t) {
  const std::string where = "track " + number(t.track) + ": ";
  if (t.truncated > 0) {
    add(report, "record-truncated", t.track,
        where + number(t.truncated) + " record(s) cut short by the end of the file");
  }
  if (t.lengthMismatch > 0) {
    add(report, "length-mismatch", t.track,
        where + number(t.lengthMismatch) + " record(s) whose data length is not 128 << N");
  }
  // When the records disagree, the first one's count proves nothing, so it is not compared with
  // the number found.
  if (t.countsDiffer) {
    add(report, "count-mismatch", t.track, where + "the records disagree on their count");
  } else if (t.formatted() && t.records < t.statedCount) {
    add(report, "count-mismatch", t.track,
        where + "the records count " + number(t.statedCount) + " but " + number(t.records) +
            " were found");
  }
  if (t.duplicates > 0) {
    add(report, "duplicate-sector", t.track,
        where + number(t.duplicates) + " record(s) repeat the C H R N of an earlier one");
  }
  if (t.deleted > 0) {
    add(report, "deleted-data", t.track,
        where + number(t.deleted) + " record(s) carry the deleted-data mark");
  }
  if (t.crcErrors > 0) {
    add(report, "crc-error", t.track,
        where + number(t.crcErrors) + " record(s) have a CRC-error status (0xA0 or 0xB0)");
  }
  if (t.missingMarks > 0) {
    add(report, "missing-mark", t.track,
        where + number(t.missingMarks) + " record(s) have a missing-mark status (0xE0 or 0xF0)");
  }
}

// Lets the formatted tracks vote, so that a few odd tracks don't change the result. Without a
// formatted track it returns early and inferredMedia is not set, which findHeaderProblems takes as
// nothing to compare.
DiskGeometry inferGeometry(const std::vector<TrackSummary>& tracks) {
  DiskGeometry layout;
  std::map<int, int> counts, sectorBytes;
  std::map<std::int64_t, int> trackBytes;
  std::set<int> heads;
  int maxCylinder = -1, fm = 0, records = 0;
  for (const TrackSummary& t : tracks) {
    if (!t.formatted()) {
      ++layout.unformattedTracks;
      continue;
    }
    ++layout.formattedTracks;
    ++counts[t.records];
    // N is capped at 7 to bound the shift, so a larger one votes for 16384 bytes.
    ++sectorBytes[kSizeCodeZeroBytes << std::min(t.commonN, 7)];
    ++trackBytes[t.dataBytes];
    // Heads and cylinders come from the identifiers in each track's first record, not from the
    // track's index: if they all say H = 1, the disk counts as having one head.
    heads.insert(t.firstH);
    maxCylinder = std::max(maxCylinder, t.firstC);
    fm += t.fmRecords;
    records += t.records;
  }
  if (layout.formattedTracks == 0) return layout;
  layout.cylinders = maxCylinder + 1;
  layout.heads = static_cast<int>(heads.size());
  layout.sectorsPerTrack = mostCommon(counts);
  layout.sectorBytes = mostCommon(sectorBytes);
  layout.encoding = fm == 0 ? "MFM" : fm == records ? "FM" : "mixed";
  const bool twoSided = layout.heads > 1;
  // The track size decides before the cylinders do. Tracks of 8 x 1024 = 8192 bytes mean 2HD; 16 x
  // 256 = 4096 bytes on two heads mean 2D with 40 cylinders and 2DD with 80.
  if (mostCommon(trackBytes) > kHighDensityTrackBytes) {
    layout.inferredMedia = "2HD";
  } else if (layout.cylinders > kMaxDoubleDensityCylinders) {
    layout.inferredMedia = twoSided ? "2DD" : "1DD";
  } else {
    layout.inferredMedia = twoSided ? "2D" : "1D";
  }
  return layout;
}

// Needs the report's file offset, size field, media type and layout to be filled in already.
void findHeaderProblems(DiskReport& report, const D88Image& image) {
  const std::uint8_t* header = image.diskHeader();
  const std::int64_t fileSize = image.fileSize();
  // Added in 64 bits, so that a large offset and size field can't wrap round and hide a truncated
  // disk.
  const std::int64_t diskEnd = std::int64_t{report.fileOffset} + report.sizeField;
  if (diskEnd > fileSize) {
    add(report, "disk-truncated", -1,
        "the size field says " + number(report.sizeField) + " bytes, but the file holds " +
            number(std::max<std::int64_t>(0, fileSize - report.fileOffset)) +
            " bytes from the disk's start");
  }
  // In a 672-byte header, entries 160..163 are the first track's bytes, so
  // only the 160 entries that every header has can tell where it starts.
  std::uint32_t firstTrack = 0;
  for (int track = 0; track < kShortHeaderTracks; ++track) {
    const std::uint32_t entry = tableEntry(header, track);
    // The table need not be in order, so the lowest entry is sought. Zero entries are absent
    // tracks, and a zero firstTrack means that none was found yet.
    if (entry != 0 && (firstTrack == 0 || entry < firstTrack)) firstTrack = entry;
  }
  const bool shortHeader = firstTrack == kShortHeaderSize;
  if (shortHeader) {
    add(report, "short-header", -1,
        "the first track starts at 672: the header has a table of 160 tracks, and entries "
        "160 to 163 are track data");
  }
  const int headerSize = shortHeader ? kShortHeaderSize : D88Image::kDiskHeaderSize;
  const int tableTracks = shortHeader ? kShortHeaderTracks : D88Image::kTrackCount;
  for (int track = 0; track < tableTracks; ++track) {
    const std::uint32_t entry = tableEntry(header, track);
    if (entry == 0 || entry == report.sizeField) continue;  // absent, or an empty track at the end
    std::string where;
    // The first test that holds names the fault. With a 688-byte header and a size field of 1000,
    // entry 500 points into the header and 1200 past the size field; 800 is reported only when the
    // file ends too early.
    if (entry < static_cast<std::uint32_t>(headerSize)) {
      where = "into the disk header";
    } else if (entry > report.sizeField) {
      where = "past the disk's size field (" + number(report.sizeField) + ")";
    } else if (report.fileOffset + std::int64_t{entry} >= fileSize) {
      where = "past the end of the file";
    }
    if (!where.empty()) {
      add(report, "track-outside-disk", track,
          "track " + number(track) + ": its offset " + number(entry) + " points " + where);
    }
  }
  // An unknown media byte has an empty name, which differs from any inferred one and is therefore
  // reported too.
  if (!report.layout.inferredMedia.empty()) {
    const std::string stated = mediaTypeName(report.mediaType);
    if (stated != report.layout.inferredMedia) {
      add(report, "media-mismatch", -1,
          "the media byte says " + (stated.empty() ? "nothing known" : stated) +
              ", but the tracks are laid out as " + report.layout.inferredMedia + " (" +
              number(report.layout.cylinders) + " cylinders, " + number(report.layout.heads) +
              " head(s), " + number(report.layout.sectorsPerTrack) + " x " +
              number(report.layout.sectorBytes) + " bytes)");
    }
  }
}

// Fills in the outputs for a system disk, or the boot label and a reason for another disk. The
// buffer's content is replaced along the way.
void judgeSystemDisk(DiskReport& report, D88Image& image, std::uint8_t* buffer) {
  report.systemDisk = isSystemDisk(image, buffer);
  if (report.systemDisk) {
    for (const Cut& cut : extractionPlan()) {
      const RunRead run = readRun(image, cut, buffer);
      report.outputs.push_back(
          {cut.name, cut.length, run.supplied, run.gaps, run.readErrorSectors});
    }
    return;
  }
  constexpr int kLabelOffset = 1;
  const int bootBytes = image.readSector(0, 0, 0, 1, 1, buffer, kBootSectorBytes);
  // With no bytes read the difference is -1, which the clamp turns into an empty label rather than
  // a huge length.
  const int labelBytes = std::clamp(bootBytes - kLabelOffset, 0, kSystemDiskLabelSize);
  report.bootLabelBytes.assign(reinterpret_cast<const char*>(buffer) + kLabelOffset,
                               static_cast<std::size_t>(labelBytes));
  report.systemDiskReason = bootBytes == 0                                    ? "no-boot-sector"
                            : bootBytes < kLabelOffset + kSystemDiskLabelSize ? "boot-sector-short"
                                                                              : "label-differs";
}

}  // namespace

DiskReport inspectDisk(D88Image& image, int index) {
  // Every read goes through one buffer as large as d88cut's, so that a
  // disk's verdict comes from exactly the reads d88cut makes.
  static std::vector<std::uint8_t> buffer(kTransferBufferSize);
  image.setSectorRange(kFirstSector, kLastSector);

  DiskReport report;
  report.index = index;
  report.fileOffset = image.diskFileOffset(index);
  report.headerRead = image.selectDisk(index);
  if (!report.headerRead) return report;
  const std::uint8_t* header = image.diskHeader();
  report.name = image.diskName();
  // The search stops at the field's end, so a name without a terminating zero gives all 17 bytes.
  const std::uint8_t* nameEnd = std::find(header, header + kNameFieldSize, 0);
  report.nameBytes.assign(header, nameEnd);
  report.mediaType = image.mediaType();
  report.sizeField = image.diskSizeField();
  report.writeProtected = header[kWriteProtectOffset] != 0;
  // The stored bytes are hashed meanwhile when the image is in memory.
  std::future<DiskFingerprint> stored =
      startStoredChecksums(image, report.fileOffset, report.sizeField);
  // Absent tracks get no summary, so a position in `tracks` is not a track number;
  // TrackSummary::track holds that.
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    if (!image.trackPresent(track)) continue;
    ++report.presentTracks;
    report.tracks.push_back(summarizeTrack(image, track));
  }
  report.layout = inferGeometry(report.tracks);
  findHeaderProblems(report, image);
  for (const TrackSummary& track : report.tracks) findRecordProblems(report, track);
  judgeSystemDisk(report, image, buffer.data());
  const std::string content = contentSha256(image);
  // Waits for the stored checksums. This assignment replaces the whole fingerprint, so the content
  // hash must be put in after it.
  report.fingerprint = stored.get();
  report.fingerprint.contentSha256 = content;
  return report;
}

// A disk that is no system disk has no outputs, and all_of is true of an empty list, so systemDisk
// must be tested as well.
bool DiskReport::cutsCompletely() const {
  return systemDisk && std::all_of(outputs.begin(), outputs.end(), [](const OutputVerdict& output) {
           return output.supplied == output.length;
         });
}

std::vector<Finding> chainFindings(const D88Image& image, const DiskReport* lastDisk) {
  std::vector<Finding> findings;
  if (lastDisk == nullptr || !lastDisk->headerRead) return findings;
  const std::int64_t chainEnd = std::int64_t{lastDisk->fileOffset} + lastDisk->sizeField;
  const std::int64_t fileSize = image.fileSize();
  // A last disk that runs past the file's end leaves nothing over; findHeaderProblems reports it
  // as truncated.
  if (chainEnd >= fileSize) return findings;
  // Only a rest that could hold a whole disk header, behind a full count of disks, is taken for
  // more disks. With 100 bytes left it is trailing bytes, however many disks there are.
  if (image.diskCount() == D88Image::kMaxDisks &&
      fileSize - chainEnd >= D88Image::kDiskHeaderSize) {
    findings.push_back(
        {"more-disks", -1, -1,
         "the file goes on after the 64 disks that are looked at: " + number(fileSize - chainEnd) +
             " more bytes from offset " + number(chainEnd)});
  } else {
    findings.push_back({"trailing-bytes", -1, -1,
                        number(fileSize - chainEnd) + " byte(s) after the last disk, from offset " +
                            number(chainEnd) + ", are no disk"});
  }
  return findings;
}

std::vector<TrackRecord> trackRecords(D88Image& image, int track) {
  std::vector<TrackRecord> records;
  image.walkTrack(track, [&](const TrackRecord& record) {
    records.push_back(record);
    return true;
  });
  return records;
}

// inferGeometry's names are compared with these as text, so both must be spelled alike.
std::string mediaTypeName(int mediaType) {
  switch (mediaType) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "";
  }
}
