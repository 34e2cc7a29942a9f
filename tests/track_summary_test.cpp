// A track's summary and its records of lowest R (those the text map
// draws) come from the stretches of the disk's records: its counts as the
// difference of sums from two stretches to the end of the walks, its
// tallies stretch by stretch or, for a walk of many stretches, from one
// visit of the records for the whole walk. Either
// way they must be exactly those of the track's walk taken record by
// record: checked here on disks whose tracks start inside each other's
// walks, with tracks of both kinds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "inspect/disk_records.h"
#include "inspect/disk_report.h"

namespace {

// What the walk of one track holds, taken record by record.
struct WalkedFacts {
  int deleted = 0, missingMarks = 0;
  bool countsDiffer = false;
  int duplicates = 0;
  int commonC = 0, commonH = 0, commonN = 0;
  // The records of lowest R: file offset and whether an earlier record of
  // the walk has its C, H, R and N.
  std::vector<std::pair<std::int64_t, bool>> lowest;
};

// The most common of `counts`, the smallest of those tied.
int mostCommon(const std::array<int, 256>& counts) {
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// `limit`: the records d88info reads the walk as, when its count is read as
// a swapped one (TrackSummary::swappedCount); 0 for the whole walk.
WalkedFacts walkedFacts(d88::D88Image& image, int track, int limit) {
  struct Walked {
    std::int64_t offset;
    int r;
    bool repeated;
  };
  std::vector<Walked> walked;
  std::vector<std::uint32_t> seen;
  std::array<std::array<int, 256>, 3> counts{};
  int firstCount = 0;
  WalkedFacts facts;
  image.walkTrack(track, [&](const d88::TrackRecord& record) {
    const std::uint32_t id = recordId(record);
    const bool repeated = std::find(seen.begin(), seen.end(), id) != seen.end();
    seen.push_back(id);
    facts.duplicates += repeated ? 1 : 0;
    facts.deleted += record.deleted == 0x10 ? 1 : 0;
    facts.missingMarks += record.status == 0xE0 || record.status == 0xF0 ? 1 : 0;
    if (walked.empty()) firstCount = record.count;
    facts.countsDiffer |= record.count != firstCount;
    ++counts[0][record.c];
    ++counts[1][record.h];
    ++counts[2][record.n];
    walked.push_back({record.headerOffset, record.r, repeated});
    return limit == 0 || static_cast<int>(walked.size()) < limit;
  });
  facts.commonC = mostCommon(counts[0]);
  facts.commonH = mostCommon(counts[1]);
  facts.commonN = mostCommon(counts[2]);
  std::stable_sort(walked.begin(), walked.end(),
                   [](const Walked& a, const Walked& b) { return a.r < b.r; });
  for (std::size_t k = 0; k < walked.size() && k < kLowestRecordsKept; ++k) {
    facts.lowest.emplace_back(walked[k].offset, walked[k].repeated);
  }
  return facts;
}

struct NestedCase {
  const char* name;
  DiskLayout disk;
};

// Two groups of nested walks on one disk, the second on track 100 and the
// tracks after it, so that the visit of the records leaves the first
// group's before it enters the second's.
DiskLayout twoGroupsDisk() {
  constexpr int kRecordBytes = 16;
  DiskLayout disk = nestedWalksDisk(80, 20);
  // No walk of the first group goes on into the second.
  for (int track = 61; track < 80; ++track) disk.trackOffsetOverrides.erase(track);
  const DiskLayout second = nestedWalksDisk(50, 20);
  disk.tracks[100] = second.tracks.at(0);
  // Track 130's walk ends at the group's last record.
  for (int record = 1; record <= 30; ++record) {
    disk.trackOffsetOverrides[100 + record] =
        static_cast<std::uint32_t>(688 + (80 + record) * kRecordBytes);
  }
  // Its N are all 0, most of the first group's 1.
  for (SectorRecord& record : disk.tracks[100]) record.n = 0;
  return disk;
}

// Walks to the end of the disk through one record whose count differs, and
// records whose data mark is missing.
DiskLayout countsAndMarksDisk() {
  DiskLayout disk = nestedWalksDisk(60, 0xFFFF);
  std::vector<SectorRecord>& records = disk.tracks[0];
  records[30].count = 0xFFFE;
  for (std::size_t k = 0; k < records.size(); k += 7) records[k].status = 0xF0;
  return disk;
}

// Three tracks of 16 records, R 1..16, each counting 0x1000.
DiskLayout swappedCountsDisk() {
  DiskLayout disk;
  for (int t = 0; t < 3; ++t) {
    for (int r = 1; r <= 16; ++r) {
      SectorRecord record{static_cast<std::uint8_t>(t / 2),
                          static_cast<std::uint8_t>(t % 2),
                          static_cast<std::uint8_t>(r),
                          1,
                          Bytes(256, 0),
                          {},
                          {}};
      record.count = 0x1000;
      disk.tracks[t].push_back(record);
    }
  }
  return disk;
}

std::vector<NestedCase> nestedCases() {
  return {
      // Every walk runs on to the end of the disk: track T is 60 - T
      // stretches of one record.
      {"to the end", nestedWalksDisk(60, 0xFFFF)},
      // Each walk is 20 records, which other walks start and end inside.
      {"20 each", nestedWalksDisk(80, 20)},
      // Each walk is 12 records: 12 stretches at most.
      {"12 each", nestedWalksDisk(80, 12)},
      // Walks of 40 and more records over 200: their lowest R are not all.
      {"long", nestedWalksDisk(200, 0xFFFF)},
      {"two groups", twoGroupsDisk()},
      {"counts and marks", countsAndMarksDisk()},
      {"overlapping", overlappingTracksDisk()},
      // Every record counts 0x1000, read as 16: each walk of 16 records or
      // more ends after 16, inside the walks of the tracks after it, which
      // go on past its end.
      {"counts swapped", nestedWalksDisk(60, 0x1000)},
      // Tracks apart, each of 16 records counting 0x1000: each walk, read
      // as 16, ends where the reader's walk would go on into the next track.
      {"tracks of swapped counts", swappedCountsDisk()},
  };
}

// Calls `check(image, report)` with each case's disk, inspected.
template <typename Check>
void forEachInspected(Check check) {
  for (const NestedCase& each : nestedCases()) {
    SCOPED_TRACE(each.name);
    const Bytes bytes = buildDisk(each.disk);
    d88::D88Image image;
    ASSERT_TRUE(image.openBytes(bytes.data(), bytes.size()));
    const DiskReport report = inspectDisk(image, 0);
    ASSERT_TRUE(report.headerRead);
    check(image, report);
  }
}

TEST(TrackSummaryTest, IsThatOfTheWalkTakenRecordByRecord) {
  forEachInspected([](d88::D88Image& image, const DiskReport& report) {
    for (const TrackSummary& summary : report.tracks) {
      SCOPED_TRACE("track " + std::to_string(summary.track));
      const WalkedFacts expected =
          walkedFacts(image, summary.track, summary.swappedCount != 0 ? summary.statedCount : 0);
      EXPECT_EQ(summary.counts.deleted, expected.deleted);
      EXPECT_EQ(summary.counts.missingMarks, expected.missingMarks);
      EXPECT_EQ(summary.countsDiffer(), expected.countsDiffer);
      EXPECT_EQ(summary.duplicates, expected.duplicates);
      EXPECT_EQ(summary.commonC, expected.commonC);
      EXPECT_EQ(summary.commonH, expected.commonH);
      EXPECT_EQ(summary.commonN, expected.commonN);
      std::vector<std::pair<std::int64_t, bool>> lowest;
      for (const WalkedRecord& record : report.records->lowestR[summary.track]) {
        lowest.emplace_back(report.records->walks.record(record.index).headerOffset,
                            record.repeated);
      }
      EXPECT_EQ(lowest, expected.lowest);
    }
  });
}

// The parts a track's listing shows, stretches listed there and records
// named from earlier walks, are its walk, record by record; each record is
// listed at one track only.
TEST(TrackSummaryTest, ListingIsTheWalk) {
  forEachInspected([](d88::D88Image&, const DiskReport& report) {
    const DiskRecords& records = *report.records;
    const auto walkOf = [&](int track) {
      std::vector<std::int64_t> offsets;
      forEachRecord(records, track, [&](const d88::TrackRecord& record) {
        offsets.push_back(record.headerOffset);
        return true;
      });
      return offsets;
    };
    std::vector<std::int64_t> listedAnywhere;
    for (const TrackSummary& summary : report.tracks) {
      SCOPED_TRACE("track " + std::to_string(summary.track));
      std::vector<std::int64_t> listed;
      forEachListed(
          records, summary.track,
          [&](const d88::TrackRecord& record, bool) {
            listed.push_back(record.headerOffset);
            listedAnywhere.push_back(record.headerOffset);
          },
          [&](const ListedRecords& named) {
            ASSERT_LT(named.track, summary.track);
            ASSERT_GT(named.count, 0);
            const std::vector<std::int64_t> earlier = walkOf(named.track);
            ASSERT_LE(static_cast<std::size_t>(named.from + named.count), earlier.size());
            listed.insert(listed.end(), earlier.begin() + named.from,
                          earlier.begin() + named.from + named.count);
          });
      EXPECT_EQ(listed, walkOf(summary.track));
    }
    std::sort(listedAnywhere.begin(), listedAnywhere.end());
    EXPECT_EQ(std::adjacent_find(listedAnywhere.begin(), listedAnywhere.end()),
              listedAnywhere.end());
  });
}

// Where d88info reads a count as swapped, every walk of 16 records or more
// ends after 16, and a record's next is one that some walk still goes on
// to: none after a walk ended so.
TEST(TrackSummaryTest, SwappedCountsEndTheWalksAfterSixteen) {
  forEachInspected([](d88::D88Image&, const DiskReport& report) {
    const DiskRecords& records = *report.records;
    std::vector<bool> goesOn(records.walks.records.size(), false);
    for (const TrackSummary& summary : report.tracks) {
      const d88::SharedWalks::Walk& walk = records.walks.walks[summary.track];
      for (int i = walk.first, k = 0; k + 1 < walk.length; ++k) {
        goesOn[static_cast<std::size_t>(i)] = true;
        i = records.walks.records[static_cast<std::size_t>(i)].next;
      }
      const d88::TrackRecord first = records.walks.record(walk.first);
      if (first.count == 0x1000 && summary.records >= 16) {
        EXPECT_EQ(summary.swappedCount, 0x1000) << summary.track;
        EXPECT_EQ(summary.records, 16) << summary.track;
      }
    }
    for (std::size_t i = 0; i < goesOn.size(); ++i) {
      EXPECT_EQ(records.walks.records[i].next >= 0, goesOn[i]) << "record " << i;
    }
  });
}

}  // namespace
