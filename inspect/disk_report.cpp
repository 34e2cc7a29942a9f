#include "inspect/disk_report.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "d88/coding.h"
#include "d88/format.h"
#include "inspect/most_common.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk.h"

namespace {

using d88::format::kFmDensity;
using d88::format::kNameFieldSize;
using d88::format::kShortHeaderSize;
using d88::format::kShortHeaderTracks;
using d88::format::kTrackTableOffset;
using d88::format::kWriteProtectOffset;

// A track of more bytes than this holds high-density data.
constexpr int kHighDensityTrackBytes = 5000;
// A disk of more cylinders than this is a double-track (80-cylinder) one.
constexpr int kMaxDoubleDensityCylinders = 45;

std::uint32_t tableEntry(const std::uint8_t* header, int track) {
  return d88::decodeFixed32(header + kTrackTableOffset + 4 * track);
}

// How many times each value of a byte field was seen.
class ByteTally {
 public:
  void add(int value, int times) { counts[static_cast<std::size_t>(value)] += times; }
  int mostCommon() const {
    MostCommon<int> most;
    for (int value = 0; value < 256; ++value)
      most.offer(value, counts[static_cast<std::size_t>(value)]);
    return most.value();
  }

 private:
  std::array<int, 256> counts{};
};

// A value of a byte field and how often a stretch's records hold it.
using ValueCount = std::pair<std::uint8_t, int>;

// What the records of one stretch add to the summary of a track whose walk
// takes it. Its tallies and the depths of its records' DiskRecords::sameNext are held in
// arrays shared by the disk's stretches (StretchesFacts).
struct StretchFacts {
  RecordCounts own;    // countChanges: 1 when its records disagree on the count
  RecordCounts toEnd;  // its own and those of the stretches after it
  int count = 0;       // the count every record states, or -1 when they differ
  // Its tallies of C, H and N: tallies[tallyFrom[k]] up to tallyFrom[k + 1].
  std::size_t tallyFrom[4] = {};
  std::size_t sameNextDepthsFrom = 0, sameNextDepthsTo = 0;  // sorted
};

struct StretchesFacts {
  std::vector<StretchFacts> stretches;
  std::vector<ValueCount> tallies;
  std::vector<int> sameNextDepths;
};

// Counts values of a byte field, then appends each value seen and its count.
class TallyScratch {
 public:
  void add(int value) {
    if (counts[static_cast<std::size_t>(value)]++ == 0) seen.push_back(value);
  }
  void moveTo(std::vector<ValueCount>& tallies) {
    for (const int value : seen) {
      tallies.emplace_back(static_cast<std::uint8_t>(value),
                           counts[static_cast<std::size_t>(value)]);
      counts[static_cast<std::size_t>(value)] = 0;
    }
    seen.clear();
  }

 private:
  std::array<int, 256> counts{};
  std::vector<int> seen;
};

StretchesFacts stretchFacts(const DiskRecords& disk) {
  const d88::SharedWalks& walks = disk.walks;
  StretchesFacts all;
  all.stretches.resize(disk.stretches.size());
  all.sameNextDepths.reserve(walks.records.size());
  TallyScratch cylinders, heads, sizeCodes;
  for (std::size_t s = 0; s < disk.stretches.size(); ++s) {
    const RecordStretch& stretch = disk.stretches[s];
    StretchFacts& f = all.stretches[s];
    f.count = walks.records[static_cast<std::size_t>(stretch.first)].count;
    f.sameNextDepthsFrom = all.sameNextDepths.size();
    forEachInStretch(walks, stretch, [&](int i, int) {
      const d88::TrackRecord record = walks.record(i);
      RecordCounts& own = f.own;
      if (record.count != f.count) f.count = -1;
      if (d88::format::hasDeletedMark(record.deleted)) ++own.deleted;
      const bool missingMark = d88::format::isMissingMarkStatus(record.status);
      if (d88::format::isCrcErrorStatus(record.status)) ++own.crcErrors;
      if (missingMark) ++own.missingMarks;
      if (record.density == kFmDensity) ++own.fmRecords;
      if (record.dataPresent < record.dataLength) ++own.truncated;
      // A sector whose data mark wasn't found has no data to be of any length.
      const bool noData = missingMark && record.dataLength == 0;
      if (!noData && (record.n > 7 || record.dataLength != kSizeCodeZeroBytes << record.n)) {
        ++own.lengthMismatch;
      }
      cylinders.add(record.c);
      heads.add(record.h);
      sizeCodes.add(record.n);
      own.dataBytes += record.dataLength;
      const int same = disk.sameNext[static_cast<std::size_t>(i)];
      all.sameNextDepths.push_back(same < 0 ? -1 : disk.depth[static_cast<std::size_t>(same)]);
    });
    f.sameNextDepthsTo = all.sameNextDepths.size();
    std::sort(all.sameNextDepths.begin() + static_cast<std::ptrdiff_t>(f.sameNextDepthsFrom),
              all.sameNextDepths.end());
    f.tallyFrom[0] = all.tallies.size();
    cylinders.moveTo(all.tallies);
    f.tallyFrom[1] = all.tallies.size();
    heads.moveTo(all.tallies);
    f.tallyFrom[2] = all.tallies.size();
    sizeCodes.moveTo(all.tallies);
    f.tallyFrom[3] = all.tallies.size();
    f.own.countChanges = f.count < 0 ? 1 : 0;
  }
  // The sums to the end of the walks, from the stretches nearest the end.
  std::vector<int> order(disk.stretches.size());
  for (std::size_t s = 0; s < order.size(); ++s) order[s] = static_cast<int>(s);
  const auto depthOf = [&](int s) {
    return disk.depth[static_cast<std::size_t>(disk.stretches[static_cast<std::size_t>(s)].first)];
  };
  std::sort(order.begin(), order.end(), [&](int a, int b) { return depthOf(a) < depthOf(b); });
  for (const int s : order) {
    StretchFacts& f = all.stretches[static_cast<std::size_t>(s)];
    f.toEnd = f.own;
    const int next = disk.stretches[static_cast<std::size_t>(s)].next;
    if (next < 0) continue;
    const StretchFacts& after = all.stretches[static_cast<std::size_t>(next)];
    if (after.count != f.count) ++f.toEnd.countChanges;
    f.toEnd += after.toEnd;
  }
  return all;
}

TrackSummary summarizeTrack(const DiskRecords& disk, const StretchesFacts& facts, int track) {
  TrackSummary summary;
  summary.track = track;
  const d88::SharedWalks::Walk& walk = disk.walks.walks[static_cast<std::size_t>(track)];
  summary.end = walk.end;
  summary.records = walk.length;
  summary.state = summary.records > 0                          ? TrackState::kFormatted
                  : summary.end == d88::TrackEnd::kUnformatted ? TrackState::kUnformatted
                                                               : TrackState::kMissing;
  if (summary.records == 0) return summary;
  const WalkStretches& stretches = disk.walkStretches[static_cast<std::size_t>(track)];
  summary.statedCount = disk.walks.records[static_cast<std::size_t>(walk.first)].count;
  summary.swappedCount = disk.swappedCounts[static_cast<std::size_t>(track)];
  if (summary.swappedCount != 0) summary.statedCount = swappedCount(summary.swappedCount);
  const int last = walk.last;
  const d88::TrackRecord lastRecord = disk.walks.record(last);
  summary.recordsEnd =
      std::min(disk.walks.fileSize,
               lastRecord.headerOffset + d88::D88Image::kSectorHeaderSize + lastRecord.dataLength);
  // The walk's counts: those from its first stretch to the end of the
  // walks, less those from the stretch after its last. The count changes
  // end at its last stretch's own.
  const StretchFacts& firstFacts = facts.stretches[static_cast<std::size_t>(stretches.first)];
  const StretchFacts& lastFacts = facts.stretches[static_cast<std::size_t>(stretches.last)];
  RecordCounts counts = firstFacts.toEnd;
  counts -= lastFacts.toEnd;
  counts += lastFacts.own;
  summary.counts = counts;
  // A record is repeated by the next one of its identifier within the walk,
  // which ends `depth` records before the end of the walks.
  const int lastDepth = disk.depth[static_cast<std::size_t>(last)];
  // A walk of many stretches is tallied whole.
  const WalkTally& whole = disk.walkTallies[static_cast<std::size_t>(track)];
  if (whole.found) {
    summary.duplicates = whole.repeated;
    summary.commonC = whole.commonC;
    summary.commonH = whole.commonH;
    summary.commonN = whole.commonN;
    return summary;
  }
  ByteTally cylinders, heads, sizeCodes;
  forEachWalkStretch(disk, track, [&](int s) {
    const StretchFacts& f = facts.stretches[static_cast<std::size_t>(s)];
    summary.duplicates +=
        depthsAtLeast(facts.sameNextDepths, f.sameNextDepthsFrom, f.sameNextDepthsTo, lastDepth);
    ByteTally* fields[3] = {&cylinders, &heads, &sizeCodes};
    for (int field = 0; field < 3; ++field) {
      for (std::size_t k = f.tallyFrom[field]; k < f.tallyFrom[field + 1]; ++k) {
        fields[field]->add(facts.tallies[k].first, facts.tallies[k].second);
      }
    }
  });
  summary.commonN = sizeCodes.mostCommon();
  summary.commonC = cylinders.mostCommon();
  summary.commonH = heads.mostCommon();
  return summary;
}

void findRecordProblems(DiskFindings& findings, const TrackSummary& t, const DiskGeometry& layout) {
  if (t.end == d88::TrackEnd::kRecordLimit) findings.recordLimit(t.track);
  if (t.swappedCount != 0) findings.countSwapped(t.track, t.swappedCount, t.statedCount);
  if (t.track == layout.fillerTrack) {
    findings.fillerTrack(t.track, t.commonC, t.commonH, t.records,
                         kSizeCodeZeroBytes << std::min(t.commonN, 7), layout.cylinders);
  }
  if (t.countsDiffer()) {
    findings.countDisagrees(t.track);
  } else if (t.formatted() && t.records < t.statedCount) {
    findings.fewerRecordsThanCounted(t.track, t.statedCount, t.records);
  }
  const std::pair<FindingCode, int> counts[] = {
      {FindingCode::kRecordTruncated, t.counts.truncated},
      {FindingCode::kLengthMismatch, t.counts.lengthMismatch},
      {FindingCode::kDuplicateSector, t.duplicates},
      {FindingCode::kDeletedData, t.counts.deleted},
      {FindingCode::kCrcError, t.counts.crcErrors},
      {FindingCode::kMissingMark, t.counts.missingMarks}};
  for (const auto& [code, records] : counts) {
    // The filler track's deleted marks are what makes it one: told there.
    if (code == FindingCode::kDeletedData && t.track == layout.fillerTrack) continue;
    if (records > 0) findings.records(code, t.track, records);
  }
}

// The cylinder and head that track index `track` stands for.
std::pair<int, int> placeOf(const DiskGeometry& layout, int track) {
  if (layout.oneTrackPerIndex) return {track, 0};
  return {track / 2, track % 2};
}

// The bytes of data that an FM track carries in one turn of a disk of media
// `mediaType`, or 0 for a media byte no writer uses. A 2D or 2DD disk (and
// 1D, 1DD) turns at 300 rpm with MFM at 250 kbit/s: 50,000 bits a turn, 6,250
// bytes; a 2HD disk at 360 rpm with 500 kbit/s: 83,333 bits, 10,416 bytes.
// FM spends two cells on a bit where MFM spends one, so it carries half:
// 3,125 and 5,208 bytes. The margin is that of the gaps: the gaps, sync
// bytes and index mark are left out of the count, so that a track passes
// if its records would fit with none at all. Every real track has them,
// some 20 bytes a sector and more, which far outweighs the few per cent
// by which a drive's speed may stray; a track the finding names is one no
// drive could have written as its records say.
int fmTrackCapacity(int mediaType) {
  constexpr int kLowDensityFmBytes = 250000 / 8 * 60 / 300 / 2;   // 3,125
  constexpr int kHighDensityFmBytes = 500000 / 8 * 60 / 360 / 2;  // 5,208
  switch (mediaType) {
    case d88::format::kMedia2D:
    case d88::format::kMedia2DD:
    case d88::format::kMedia1D:
    case d88::format::kMedia1DD:
      return kLowDensityFmBytes;
    case d88::format::kMedia2HD:
      return kHighDensityFmBytes;
    default:
      return 0;
  }
}

// What every FM sector adds to its data on the track whatever the gaps: the
// ID address mark, C H R N and their CRC, the data mark and the data's CRC.
constexpr int kFmRecordOverhead = 1 + 4 + 2 + 1 + 2;

// The filler track of `tracks` (see DiskGeometry), or -1: the last formatted
// track, alone on the cylinder after the last of the others, whose records
// name that cylinder and head and all carry the deleted-data mark, on a disk
// whose other formatted tracks are at least as many as their cylinders.
int fillerTrackOf(const std::vector<TrackSummary>& tracks, const DiskGeometry& layout) {
  const TrackSummary* last = nullptr;
  int others = 0, maxCylinder = -1;
  for (const TrackSummary& t : tracks) {
    if (!t.formatted()) continue;
    if (last != nullptr) {
      ++others;
      maxCylinder = std::max(maxCylinder, placeOf(layout, last->track).first);
    }
    last = &t;
  }
  if (last == nullptr || others < 2 || others < maxCylinder + 1) return -1;
  const auto [cylinder, head] = placeOf(layout, last->track);
  const bool named = last->commonC == cylinder && last->commonH == head;
  const bool deleted = last->counts.deleted == last->records;
  return cylinder == maxCylinder + 1 && named && deleted ? last->track : -1;
}

DiskGeometry inferGeometry(const std::vector<TrackSummary>& tracks, DiskFindings& findings) {
  DiskGeometry layout;
  int twoHeadVotes = 0, oneHeadVotes = 0;
  for (const TrackSummary& t : tracks) {
    if (t.state == TrackState::kUnformatted) ++layout.unformattedTracks;
    if (t.state == TrackState::kMissing) ++layout.missingTracks;
    if (!t.formatted()) continue;
    ++layout.formattedTracks;
    if (t.commonC == t.track / 2) ++twoHeadVotes;
    if (t.commonC == t.track && t.commonH == 0) ++oneHeadVotes;
  }
  if (layout.formattedTracks == 0) return layout;
  // Some writers store a one-sided disk's tracks at consecutive indices;
  // the records tell, when most of them say so.
  layout.oneTrackPerIndex = oneHeadVotes > twoHeadVotes;
  layout.fillerTrack = fillerTrackOf(tracks, layout);
  std::map<int, int> counts, sectorBytes;
  std::map<std::int64_t, int> trackBytes;
  std::set<int> heads;
  std::int64_t fm = 0, records = 0;
  int maxCylinder = 0, placed = 0;
  for (const TrackSummary& t : tracks) {
    if (!t.formatted() || t.track == layout.fillerTrack) continue;
    ++placed;
    layout.onlyTrack = placed == 1 ? t.track : -1;
    ++counts[t.records];
    ++sectorBytes[kSizeCodeZeroBytes << std::min(t.commonN, 7)];
    ++trackBytes[t.counts.dataBytes];
    fm += t.counts.fmRecords;
    records += t.records;
    const auto [cylinder, head] = placeOf(layout, t.track);
    maxCylinder = std::max(maxCylinder, cylinder);
    heads.insert(head);
    if (t.commonC != cylinder || t.commonH != head) {
      findings.idMismatch(t.track, t.commonC, t.commonH, cylinder, head);
    }
  }
  layout.cylinders = maxCylinder + 1;
  layout.heads = static_cast<int>(heads.size());
  layout.sectorsPerTrack = mostCommonKey<int>(counts);
  layout.sectorBytes = mostCommonKey<int>(sectorBytes);
  layout.encoding = fm == 0 ? "MFM" : fm == records ? "FM" : "mixed";
  const bool twoSided = layout.heads > 1;
  if (mostCommonKey<std::int64_t>(trackBytes) > kHighDensityTrackBytes) {
    layout.inferredMedia = "2HD";
  } else if (layout.onlyTrack >= 0) {
    // One track can't tell the sides or the cylinders: no media is inferred.
  } else if (layout.cylinders > kMaxDoubleDensityCylinders) {
    layout.inferredMedia = twoSided ? "2DD" : "1DD";
  } else {
    layout.inferredMedia = twoSided ? "2D" : "1D";
  }
  return layout;
}

// The tracks marked FM whose records can't fit on an FM track of the media.
void findOverfullFmTracks(const DiskReport& report, DiskFindings& findings) {
  const int capacity = fmTrackCapacity(report.mediaType);
  if (capacity == 0) return;
  for (const TrackSummary& t : report.tracks) {
    if (!t.formatted() || t.counts.fmRecords != t.records) continue;
    const std::int64_t bytes = t.counts.dataBytes + std::int64_t{kFmRecordOverhead} * t.records;
    if (bytes > capacity) {
      findings.fmOverfull(t.track, bytes, capacity, d88::format::mediaTypeName(report.mediaType));
    }
  }
}

// Whether the header is one of 672 bytes, with a table of 160 tracks. In
// such a header entries 160..163 are the first track's bytes, so only the
// 160 entries that every header has can tell where it starts.
bool hasShortHeader(const std::uint8_t* header) {
  std::uint32_t firstTrack = 0;
  for (int track = 0; track < kShortHeaderTracks; ++track) {
    const std::uint32_t entry = tableEntry(header, track);
    if (entry != 0 && (firstTrack == 0 || entry < firstTrack)) firstTrack = entry;
  }
  return firstTrack == kShortHeaderSize;
}

// Whether the header goes on with a table of raw-track offsets, so that
// the track data starts at 0x540: byte 0x11 holds 0x10 and the first track
// starts there.
bool hasRawTrackTable(const std::uint8_t* header) {
  if (header[d88::format::kRawTableFlagOffset] != d88::format::kRawTableFlag) return false;
  std::uint32_t firstTrack = 0;
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    const std::uint32_t entry = tableEntry(header, track);
    if (entry == 0 || entry == d88::format::kUnusedEntryAllOnes) continue;
    if (firstTrack == 0 || entry < firstTrack) firstTrack = entry;
  }
  return firstTrack == static_cast<std::uint32_t>(d88::format::kRawTableHeaderSize);
}

// The records of a 1.44 MB disk (2HD, 18 sectors of 512 bytes a track) whose
// byte 0x0D holds the flag some writers set there for the disk's speed; the
// first record of each track stands for its track.
void findRpmFlags(const DiskReport& report, d88::D88Image& image, DiskFindings& findings) {
  constexpr int kSectorsPerTrack = 18, kSectorBytes = 512;
  if (report.mediaType != d88::format::kMedia2HD ||
      report.layout.sectorsPerTrack != kSectorsPerTrack ||
      report.layout.sectorBytes != kSectorBytes) {
    return;
  }
  for (const TrackSummary& t : report.tracks) {
    if (!t.formatted()) continue;
    std::uint8_t flag = 0;
    if (image.readFileBytes(t.start + d88::format::kRpmFlagOffset, &flag, 1) == 1 && flag != 0) {
      findings.rpmFlag(t.track, flag);
    }
  }
}

// The table entries that point outside the disk.
void findTableProblems(DiskReport& report, const d88::D88Image& image, bool shortHeader,
                       DiskFindings& findings) {
  const std::uint8_t* header = image.diskHeader();
  const int headerSize = shortHeader ? kShortHeaderSize : d88::D88Image::kDiskHeaderSize;
  const int tableTracks = shortHeader ? kShortHeaderTracks : d88::D88Image::kTrackCount;
  const std::int64_t extent = image.diskExtent();
  const bool sizeValid =
      report.sizeField >= static_cast<std::uint32_t>(d88::D88Image::kDiskHeaderSize);
  for (int track = 0; track < tableTracks; ++track) {
    const std::uint32_t entry = tableEntry(header, track);
    if (entry == 0) continue;
    if (entry == d88::format::kUnusedEntryAllOnes) {
      findings.unusedAllOnes(track);
    } else if (entry < static_cast<std::uint32_t>(headerSize)) {
      findings.trackOutsideDisk(track, entry, OutsideDisk::kIntoHeader, report.sizeField);
    } else if (extent >= 0 && std::int64_t{entry} > extent) {
      findings.trackOutsideDisk(track, entry,
                                sizeValid ? OutsideDisk::kPastSizeField : OutsideDisk::kPastFileEnd,
                                report.sizeField);
    }
  }
}

void findDiskProblems(DiskReport& report, const d88::D88Image& image, bool shortHeader,
                      bool rawTrackTable, DiskFindings& findings) {
  const std::int64_t fileSize = image.fileSize();
  const std::int64_t held = std::max<std::int64_t>(0, fileSize - report.fileOffset);
  const std::uint32_t size = report.sizeField;
  if (size < static_cast<std::uint32_t>(d88::D88Image::kDiskHeaderSize)) {
    findings.sizeFieldInvalid(size, held);
  } else if (size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    findings.sizeFieldTooLarge(size);
  } else {
    if (std::int64_t{report.fileOffset} + size > fileSize) {
      int first = -1, last = -1, missing = 0;
      for (const TrackSummary& t : report.tracks) {
        if (t.state != TrackState::kMissing) continue;
        if (first < 0) first = t.track;
        last = t.track;
        ++missing;
      }
      findings.diskTruncated(size, held, first, last, missing);
    }
    std::int64_t recordsEnd = 0;
    for (const TrackSummary& t : report.tracks) recordsEnd = std::max(recordsEnd, t.recordsEnd);
    const std::int64_t sizeEnd = std::int64_t{report.fileOffset} + size;
    if (recordsEnd > sizeEnd) findings.sizeFieldShort(size, recordsEnd - sizeEnd);
  }
  if (shortHeader) findings.shortHeader();
  if (rawTrackTable) findings.rawTrackTable();
  findTableProblems(report, image, shortHeader, findings);
  if (!report.layout.inferredMedia.empty()) {
    const std::string stated = d88::format::mediaTypeName(report.mediaType);
    if (stated != report.layout.inferredMedia) {
      findings.mediaMismatch(stated, report.layout.inferredMedia, layoutShape(report.layout));
    }
  }
}

// Where the disk ends as found; see DiskReport::spanEnd.
std::int64_t spanEndOf(const DiskReport& report, const d88::D88Image& image) {
  const std::int64_t fileSize = image.fileSize();
  if (report.sizeField < static_cast<std::uint32_t>(d88::D88Image::kDiskHeaderSize))
    return fileSize;
  std::int64_t end = std::int64_t{report.fileOffset} + report.sizeField;
  if (report.index == image.diskCount() - 1) {
    for (const TrackSummary& t : report.tracks) end = std::max(end, t.recordsEnd);
  }
  return std::min(end, fileSize);
}

void judgeSystemDisk(DiskReport& report, d88::D88Image& image, std::uint8_t* buffer) {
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
  const int labelBytes = std::clamp(bootBytes - kLabelOffset, 0, kSystemDiskLabelSize);
  report.bootLabelBytes.assign(reinterpret_cast<const char*>(buffer) + kLabelOffset,
                               static_cast<std::size_t>(labelBytes));
  if (bootBytes == 0 && findTrack(report, 0) != nullptr) {
    image.walkTrack(0, [&](const d88::TrackRecord& record) {
      if (record.c != 0 || record.h != 0 || record.r != 1) return true;
      report.bootSectorOtherN = record.n;
      return false;
    });
  }
  report.systemDiskReason = bootBytes == 0                                    ? "no-boot-sector"
                            : bootBytes < kLabelOffset + kSystemDiskLabelSize ? "boot-sector-short"
                                                                              : "label-differs";
}

}  // namespace

DiskReport inspectDisk(d88::D88Image& image, int index, Fingerprints fingerprints) {
  InspectScratch scratch;
  return inspectDisk(image, index, scratch, fingerprints);
}

DiskReport inspectDisk(d88::D88Image& image, int index, InspectScratch& scratch,
                       Fingerprints fingerprints) {
  image.setSectorRange(kFirstSector, kLastSector);

  DiskReport report;
  report.index = index;
  report.fileOffset = image.diskFileOffset(index);
  report.headerRead = image.selectDisk(index);
  if (!report.headerRead) return report;
  const std::uint8_t* header = image.diskHeader();
  report.name = image.diskName();
  const std::uint8_t* nameEnd = std::find(header, header + kNameFieldSize, 0);
  report.nameBytes.assign(header, nameEnd);
  report.mediaType = image.mediaType();
  report.sizeField = image.diskSizeField();
  report.writeProtected = header[kWriteProtectOffset] != 0;
  const bool shortHeader = hasShortHeader(header);
  const int tableTrackCount = shortHeader ? kShortHeaderTracks : d88::D88Image::kTrackCount;
  const std::int64_t extent = image.diskExtent();
  // The tracks of the table: an entry with no room for a record header
  // before the disk's end marks an unused track.
  std::vector<int> tableTracks;
  for (int track = 0; track < tableTrackCount; ++track) {
    if (!image.trackPresent(track)) continue;
    const std::int64_t entry = tableEntry(header, track);
    if (entry + d88::D88Image::kSectorHeaderSize > extent) {
      ++report.unusedEntries;
      continue;
    }
    tableTracks.push_back(track);
  }
  report.presentTracks = static_cast<int>(tableTracks.size());
  auto records =
      std::make_shared<DiskRecords>(readDiskRecords(image, tableTracks, scratch.tallies));
  const StretchesFacts facts = stretchFacts(*records);
  // Tracks that start at one place have the same walk: the first of them
  // is the one listed.
  std::map<std::int64_t, int> byStart;
  for (const int track : tableTracks) {
    const std::int64_t start = report.fileOffset + tableEntry(header, track);
    TrackSummary summary = summarizeTrack(*records, facts, track);
    summary.start = start;
    const auto [at, added] = byStart.emplace(start, track);
    if (!added) summary.sameAs = at->second;
    report.tracks.push_back(summary);
  }
  report.records = std::move(records);
  report.spanEnd = spanEndOf(report, image);
  // The stored bytes are hashed meanwhile when the image is in memory.
  std::future<DiskFingerprint> stored;
  if (fingerprints == Fingerprints::kAll) {
    stored = startStoredChecksums(image, report.fileOffset,
                                  std::max<std::int64_t>(0, report.spanEnd - report.fileOffset));
  }
  DiskFindings findings(index);
  report.layout = inferGeometry(report.tracks, findings);
  findDiskProblems(report, image, shortHeader, hasRawTrackTable(header), findings);
  for (const TrackSummary& track : report.tracks) {
    findRecordProblems(findings, track, report.layout);
  }
  findOverfullFmTracks(report, findings);
  findRpmFlags(report, image, findings);
  report.findings = findings.finish();
  judgeSystemDisk(report, image, scratch.buffer.get());
  const std::string content = fingerprints == Fingerprints::kNone
                                  ? std::string()
                                  : contentSha256(image, *report.records, report.tracks);
  if (stored.valid()) report.fingerprint = stored.get();
  report.fingerprint.contentSha256 = content;
  return report;
}

const TrackSummary* findTrack(const DiskReport& disk, int track) {
  const auto found = std::lower_bound(
      disk.tracks.begin(), disk.tracks.end(), track,
      [](const TrackSummary& summary, int wanted) { return summary.track < wanted; });
  return found != disk.tracks.end() && found->track == track ? &*found : nullptr;
}

int TrackSummary::missingRecords() const {
  return end == d88::TrackEnd::kHeaderCutShort && records < statedCount ? statedCount - records : 0;
}

std::string layoutShape(const DiskGeometry& layout) {
  const std::string sectors = std::to_string(layout.sectorsPerTrack) + " x " +
                              std::to_string(layout.sectorBytes) + " bytes";
  if (layout.onlyTrack == 0) return "a boot track only (track 0), " + sectors;
  if (layout.onlyTrack > 0)
    return "track " + std::to_string(layout.onlyTrack) + " only, " + sectors;
  return counted(layout.cylinders, "cylinder", "cylinders") + ", " +
         counted(layout.heads, "head", "heads") + ", " + sectors;
}

bool DiskReport::cutsCompletely() const {
  return systemDisk && std::all_of(outputs.begin(), outputs.end(), [](const OutputVerdict& output) {
           return output.supplied == output.length;
         });
}

std::vector<Finding> chainFindings(const d88::D88Image& image, const DiskReport* lastDisk) {
  std::vector<Finding> findings;
  if (lastDisk == nullptr || !lastDisk->headerRead) return findings;
  const std::int64_t chainEnd = lastDisk->spanEnd;
  const std::int64_t fileSize = image.fileSize();
  if (chainEnd >= fileSize) return findings;
  if (image.diskCount() == d88::D88Image::kMaxDisks &&
      fileSize - chainEnd >= d88::D88Image::kDiskHeaderSize) {
    findings.push_back(moreDisksFinding(fileSize - chainEnd, chainEnd));
  } else {
    findings.push_back(trailingBytesFinding(fileSize - chainEnd, chainEnd));
  }
  return findings;
}
