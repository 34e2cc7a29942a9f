// The web page's map of a disk: each track's cells in R order, runs of equal
// cells as one, the first few drawn and the rest counted by mark. They are
// found from the stretches of the disk's records, and must be exactly the
// runs of every cell of each track (trackMapCells(), which the text map is
// tested against), taken one by one.

#include "inspect/disk_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "inspect/disk_report.h"

namespace {

std::string describe(const TrackMapRuns& runs) {
  std::string text;
  for (const MapRun& run : runs.shown) {
    text += std::to_string(run.cell.c) + " " + std::to_string(run.cell.h) + " " +
            std::to_string(run.cell.r) + " " + std::to_string(run.cell.n) + " " + run.cell.mark +
            " x" + std::to_string(run.count) + ", ";
  }
  text += "beyond:";
  for (const auto& [mark, count] : runs.beyond)
    text += std::string(" ") + mark + std::to_string(count);
  return text;
}

// A track of 200 records that fall into many runs: R 1..7, C 0..2, some
// deleted, some with a CRC error, some short (N 2 with 256 bytes), so that
// one identifier comes good, deleted and damaged.
std::vector<SectorRecord> manyRunsTrack() {
  std::vector<SectorRecord> records;
  for (int k = 0; k < 200; ++k) {
    SectorRecord record{static_cast<std::uint8_t>(k % 3),
                        0,
                        static_cast<std::uint8_t>(k % 7 + 1),
                        1,
                        Bytes(256, static_cast<std::uint8_t>(k)),
                        {},
                        {}};
    if (k % 5 == 0) record.deleted = 0x10;
    if (k % 11 == 0) record.status = 0xB0;
    if (k % 13 == 0) record.n = 2;
    records.push_back(record);
  }
  return records;
}

struct MapCase {
  const char* name;
  Bytes image;
};

std::vector<MapCase> mapCases() {
  constexpr int kHeaderSize = 688;
  constexpr int kRecordBytes = 16 + 256;
  std::vector<MapCase> cases;
  cases.push_back({"sample", buildDisk(sampleSystemDisk(true))});

  // Sectors the outputs lack: one gone, one short, one moved out of its
  // run; and the file cut short in the last track.
  DiskLayout damaged = sampleSystemDisk();
  const Output& prog = kOutputs[0];
  removeSector(damaged, prog.track, prog.r + 1);
  SectorRecord* shortOne = findSector(damaged, prog.track, prog.r + 2);
  shortOne->data.resize(100);
  SectorRecord whole = *shortOne;  // after it, so that its R begins short and goes on good
  whole.data.resize(256);
  damaged.tracks[prog.track].push_back(whole);
  SectorRecord elsewhere = whole;  // the same R on another cylinder: not what PROG lacks
  elsewhere.c = 99;
  damaged.tracks[prog.track].push_back(elsewhere);
  findSector(damaged, prog.track + 1, 5)->r = 17;
  findSector(damaged, prog.track + 1, 6)->deleted = 0x10;
  damaged.tracks[prog.track + 2].push_back(*findSector(damaged, prog.track + 2, 3));
  Bytes cut = buildDisk(damaged);
  cut.resize(cut.size() - 5 * kRecordBytes - 40);
  cases.push_back({"damaged", cut});

  // Track 5, in PROG's run, starts where track 4 does: their records are
  // the same, what they lack is not.
  Bytes shared = buildDisk(damaged);
  putFixed32(shared, kTrackTableField + 4 * (prog.track + 1),
             getFixed32(shared, kTrackTableField + 4 * prog.track));
  cases.push_back({"shared", shared});

  // The file ends in the middle of the last track, which two outputs need.
  DiskLayout lastNeeded = sampleSystemDisk();
  const Output& last = kOutputs.back();
  for (int track = last.track + 1; track < d88::D88Image::kTrackCount; ++track) {
    lastNeeded.tracks.erase(track);
  }
  Bytes lastCut = buildDisk(lastNeeded);
  lastCut.resize(lastCut.size() - 9 * kRecordBytes - 3);
  cases.push_back({"last needed", lastCut});

  cases.push_back({"overlapping", buildDisk(overlappingTracksDisk())});

  // Tracks that start inside the many runs, at records 1, 50 and 120, and
  // one that starts where another does.
  DiskLayout many;
  many.tracks[0] = manyRunsTrack();
  many.tracks[4] = manyRunsTrack();
  for (const auto& [track, record] : {std::pair{1, 1}, {2, 50}, {3, 120}, {5, 50}}) {
    many.trackOffsetOverrides[track] =
        static_cast<std::uint32_t>(kHeaderSize + record * kRecordBytes);
  }
  cases.push_back({"many runs", buildDisk(many)});

  // Tracks that start inside each other's walks, walks of many stretches.
  cases.push_back({"nested to the end", buildDisk(nestedWalksDisk(60, 0xFFFF))});
  cases.push_back({"nested 20 each", buildDisk(nestedWalksDisk(80, 20))});
  // Walks of more than 64 stretches.
  cases.push_back({"nested long", buildDisk(nestedWalksDisk(200, 0xFFFF))});

  cases.push_back({"crowded", buildDisk(crowdedSystemDisk())});
  return cases;
}

// Equal cells next to each other are one run; once the runs drawn are
// full, every later cell is counted, even one like the last run drawn.
TEST(DiskMapTest, RunsOfCellsCountWhatTheyDontDraw) {
  const MapCell good{0, 0, 1, 1, kMapGood}, again{0, 0, 1, 1, kMapDuplicate},
      other{0, 0, 2, 1, kMapGood};
  const std::vector<MapCell> cells = {good, again, again, other, again};
  EXPECT_EQ(describe(runsOfCells(cells, 2)), "0 0 1 1 . x1, 0 0 1 1 2 x2, beyond: .1 21");
  EXPECT_EQ(describe(runsOfCells(cells, 4)),
            "0 0 1 1 . x1, 0 0 1 1 2 x2, 0 0 2 1 . x1, 0 0 1 1 2 x1, beyond:");
  EXPECT_EQ(describe(runsOfCells(cells, 0)), "beyond: .2 23");
}

TEST(DiskMapTest, RunsAreThoseOfEveryCell) {
  for (const MapCase& each : mapCases()) {
    SCOPED_TRACE(each.name);
    d88::D88Image image;
    ASSERT_TRUE(image.openBytes(each.image.data(), each.image.size()));
    const DiskReport report = inspectDisk(image, 0);
    ASSERT_TRUE(report.headerRead);
    const std::vector<std::size_t> runCounts = {0, 1, 2, 5, kPageMapRuns, SIZE_MAX};
    std::vector<std::vector<TrackMapRuns>> runs;
    for (const std::size_t maxRuns : runCounts) runs.push_back(diskMapRuns(report, maxRuns));
    for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
      const std::vector<MapCell> cells = trackMapCells(report, track);
      for (std::size_t k = 0; k < runCounts.size(); ++k) {
        ASSERT_EQ(runs[k].size(), std::size_t{d88::D88Image::kTrackCount});
        ASSERT_EQ(describe(runs[k][static_cast<std::size_t>(track)]),
                  describe(runsOfCells(cells, runCounts[k])))
            << "track " << track << ", " << runCounts[k] << " runs";
      }
    }
  }
}

}  // namespace
