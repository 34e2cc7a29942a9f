// A record's density, deleted-mark and status bytes mean one thing
// wherever d88info tells of them: the track's counts (and so its findings),
// the map's cell and the -s listing's line agree, also for a byte no writer
// should store (a deleted byte of 0x01, a status of 0x40).

#include <gtest/gtest.h>

#include <string>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "info/listing.h"
#include "inspect/disk_map.h"
#include "inspect/disk_report.h"

namespace {

struct FlagCase {
  const char* name;
  std::uint8_t density, deleted, status;
  // What the track's counts hold for the one record.
  int deletedCount, crcErrors, missingMarks, fmRecords;
  char mapMark;
  const char* listed;  // in the record's line of the -s listing; "" for a clean record
};

const FlagCase kCases[] = {
    {"clean", 0x00, 0x00, 0x00, 0, 0, 0, 0, kMapGood, ""},
    {"deleted mark", 0x00, 0x10, 0x10, 1, 0, 0, 0, kMapDeleted, "deleted"},
    {"odd deleted byte", 0x00, 0x01, 0x00, 1, 0, 0, 0, kMapDeleted, "deleted"},
    {"ID CRC error", 0x00, 0x00, 0xA0, 0, 1, 0, 0, kMapBadStatus, "status 0xA0"},
    {"data CRC error", 0x00, 0x00, 0xB0, 0, 1, 0, 0, kMapBadStatus, "status 0xB0"},
    {"no address mark", 0x00, 0x00, 0xE0, 0, 0, 1, 0, kMapBadStatus, "status 0xE0"},
    {"no data mark", 0x00, 0x00, 0xF0, 0, 0, 1, 0, kMapBadStatus, "status 0xF0"},
    {"other status", 0x00, 0x00, 0x40, 0, 0, 0, 0, kMapBadStatus, "status 0x40"},
    {"FM", 0x40, 0x00, 0x00, 0, 0, 0, 1, kMapGood, "FM"},
};

TEST(RecordFlagsTest, CountsMapAndListingAgree) {
  for (const FlagCase& each : kCases) {
    SCOPED_TRACE(each.name);
    DiskLayout disk;
    SectorRecord record;
    record.data = Bytes(256, 0xE5);
    record.density = each.density;
    record.deleted = each.deleted;
    record.status = each.status;
    disk.tracks[0] = {record};
    const Bytes bytes = buildDisk(disk);
    d88::D88Image image;
    ASSERT_TRUE(image.openBytes(bytes.data(), bytes.size()));

    const DiskReport report = inspectDisk(image, 0);
    const TrackSummary* track = findTrack(report, 0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->counts.deleted, each.deletedCount);
    EXPECT_EQ(track->counts.crcErrors, each.crcErrors);
    EXPECT_EQ(track->counts.missingMarks, each.missingMarks);
    EXPECT_EQ(track->counts.fmRecords, each.fmRecords);

    const std::vector<MapCell> cells = trackMapCells(report, 0);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].mark, each.mapMark);

    ListingOptions options;
    options.sectors = true;
    ImageOutcome outcome;
    const std::string listing = listingText(image, "flags.d88", options, &outcome);
    // A track of clean records alike is listed on one line, "R 1-1 in
    // order"; any mark lists its records one by one.
    const std::string::size_type line = listing.find("track   0:");
    ASSERT_NE(line, std::string::npos) << listing;
    const std::string trackLines = listing.substr(line);
    if (*each.listed == '\0') {
      EXPECT_NE(trackLines.find("R 1-1 in order"), std::string::npos) << trackLines;
    } else {
      EXPECT_NE(trackLines.find(each.listed), std::string::npos) << trackLines;
    }
  }
}

}  // namespace
