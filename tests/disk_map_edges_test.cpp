// The page's map on the tracks where its runs are found other than cell by
// cell: a track of more runs than are drawn, whose cells past them are
// counted by mark, and a track that starts where an earlier one does, which
// takes that track's runs and counts but never what the outputs lack on the
// earlier track, nor loses what they lack on its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "inspect/disk_map.h"
#include "inspect/disk_report.h"

namespace {

constexpr int kRecords = 66;

// Track 0: R 1..66 of C 0 H 0, every third deleted; track 1 starts where
// track 0 does.
Bytes manyRecordsDisk() {
  DiskLayout disk;
  for (int r = 1; r <= kRecords; ++r) {
    SectorRecord record{0, 0, static_cast<std::uint8_t>(r), 1, Bytes(256, 0), {}, {}};
    if (r % 3 == 0) record.deleted = 0x10;
    disk.tracks[0].push_back(record);
  }
  Bytes bytes = buildDisk(disk);
  putFixed32(bytes, kTrackTableField + 4, getFixed32(bytes, kTrackTableField));
  return bytes;
}

int cellCount(const TrackMapRuns& runs) {
  int cells = 0;
  for (const MapRun& run : runs.shown) cells += run.count;
  for (const auto& [mark, count] : runs.beyond) cells += count;
  return cells;
}

int marked(const TrackMapRuns& runs, char mark) {
  int cells = 0;
  for (const MapRun& run : runs.shown) cells += run.cell.mark == mark ? run.count : 0;
  const auto beyond = runs.beyond.find(mark);
  return cells + (beyond != runs.beyond.end() ? beyond->second : 0);
}

TEST(DiskMapEdgesTest, RunsPastThoseDrawnAreCountedByMarkOnSharedTracksToo) {
  const Bytes bytes = manyRecordsDisk();
  d88::D88Image image;
  ASSERT_TRUE(image.openBytes(bytes.data(), bytes.size()));
  const DiskReport report = inspectDisk(image, 0);
  const std::vector<TrackMapRuns> runs = diskMapRuns(report, kPageMapRuns);
  // Every record is a run of its own: the first 64 are drawn, R 65 (good) and
  // R 66 (deleted) counted.
  std::map<char, int> beyond;
  for (int r = static_cast<int>(kPageMapRuns) + 1; r <= kRecords; ++r) {
    ++beyond[r % 3 == 0 ? kMapDeleted : kMapGood];
  }
  for (const int track : {0, 1}) {
    SCOPED_TRACE("track " + std::to_string(track));
    const TrackMapRuns& each = runs[static_cast<std::size_t>(track)];
    ASSERT_EQ(each.shown.size(), kPageMapRuns);
    for (std::size_t k = 0; k < each.shown.size(); ++k) {
      EXPECT_EQ(each.shown[k].cell.r, static_cast<int>(k) + 1);
      EXPECT_EQ(each.shown[k].count, 1);
    }
    EXPECT_EQ(each.beyond, beyond);
    EXPECT_EQ(cellCount(each), kRecords);
  }
}

// PROG's run begins at track 4 R 1 and takes tracks 4 to 14, and track 4
// lacks R 2; tracks 2 and 20 are in no output's run. Either of them made to
// start where track 4 does has its records and lacks nothing.
TEST(DiskMapEdgesTest, TracksOfOneOffsetKeepWhatTheOutputsLackOnEach) {
  const Output& prog = kOutputs[0];
  for (const int other : {2, 20}) {
    SCOPED_TRACE("track " + std::to_string(other) + " at track 4's records");
    DiskLayout disk = sampleSystemDisk();
    removeSector(disk, prog.track, 2);
    Bytes bytes = buildDisk(disk);
    putFixed32(bytes, kTrackTableField + 4 * other,
               getFixed32(bytes, kTrackTableField + 4 * prog.track));
    d88::D88Image image;
    ASSERT_TRUE(image.openBytes(bytes.data(), bytes.size()));
    const DiskReport report = inspectDisk(image, 0);
    ASSERT_TRUE(report.systemDisk);
    const std::vector<TrackMapRuns> runs = diskMapRuns(report, kPageMapRuns);
    const TrackMapRuns& needy = runs[static_cast<std::size_t>(prog.track)];
    const TrackMapRuns& shared = runs[static_cast<std::size_t>(other)];
    EXPECT_EQ(marked(needy, kMapNeeded), 1);
    EXPECT_EQ(cellCount(needy), 16);
    EXPECT_EQ(marked(shared, kMapNeeded), 0);
    EXPECT_EQ(cellCount(shared), 15);
  }
}

}  // namespace
