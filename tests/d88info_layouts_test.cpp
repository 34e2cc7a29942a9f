// End-to-end tests of d88info, run as a process on images built for each
// test: images as their writers meant them (unused table entries and other
// writers' habits) and tracks whose entries share runs of records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "d88info_harness.h"

namespace {

// The sample system disk with its table entries from `first` on set to
// `entry` (relative to the disk's size when `fromSize`), as some writers
// fill the entries of tracks they don't have.
Bytes withUnusedEntries(int first, std::int64_t entry, bool fromSize) {
  Bytes disk = buildDisk(sampleSystemDisk());
  const std::uint32_t size = getFixed32(disk, kDiskSizeField);
  for (int track = first; track < 164; ++track) {
    putFixed32(disk, kTrackTableField + 4 * static_cast<std::size_t>(track),
               static_cast<std::uint32_t>(fromSize ? size + entry : entry));
  }
  return disk;
}

// Shapes that real collections hold, each with the findings it must give
// (these and no others) and the facts that must hold of its first disk.
TEST_F(D88infoTest, WriterVariantsAreReadAsTheirWritersMeantThem) {
  const Bytes sample = buildDisk(sampleSystemDisk());
  const std::string sampleContent = inspectJson(sample)["disks"][0]["contentSha256"];
  Bytes sizeZero = sample;
  putFixed32(sizeZero, kDiskSizeField, 0);
  Bytes sizeShort = sample;
  putFixed32(sizeShort, kDiskSizeField, static_cast<std::uint32_t>(sample.size() - 100));
  DiskLayout oddCylinder = sampleSystemDisk();
  for (SectorRecord& record : oddCylinder.tracks[10]) record.c = 255;
  DiskLayout sideOneSaysHeadZero = sampleSystemDisk();
  for (int track = 1; track < 80; track += 2) {
    for (SectorRecord& record : sideOneSaysHeadZero.tracks[track]) record.h = 0;
  }
  DiskLayout noData = sampleSystemDisk();
  SectorRecord* unread = findSector(noData, 20, 4);
  unread->status = 0xF0;  // no data mark: the controller read no data
  unread->data.clear();

  // A one-sided disk whose writer put cylinder C at track index C.
  DiskLayout consecutive;
  consecutive.media = 0x30;
  for (int cylinder = 0; cylinder < 40; ++cylinder) {
    for (std::uint8_t r = 1; r <= 16; ++r) {
      consecutive.tracks[cylinder].push_back(
          SectorRecord{static_cast<std::uint8_t>(cylinder), 0, r, 1, Bytes(256, r), {}, {}});
    }
  }
  const struct Case {
    const char* label;
    Bytes image;
    std::vector<std::string> findings;
    void (*check)(const Json& disk, const std::string& sampleContent);
  } cases[] = {
      {"unused entries at the disk's size",
       withUnusedEntries(80, 0, true),
       {},
       [](const Json& disk, const std::string& content) {
         EXPECT_EQ(disk["presentTracks"], 80);
         EXPECT_EQ(disk["unusedEntries"], 84);
         EXPECT_EQ(disk["layout"]["cylinders"], 40);
         EXPECT_EQ(disk["contentSha256"], content);
       }},
      {"unused entries one byte before the disk's size",
       withUnusedEntries(80, -1, true),
       {},
       [](const Json& disk, const std::string&) { EXPECT_EQ(disk["unusedEntries"], 84); }},
      {"a size field of 0",
       sizeZero,
       {"size-field-invalid"},
       [](const Json& disk, const std::string& content) {
         EXPECT_EQ(disk["presentTracks"], 80);
         EXPECT_EQ(disk["contentSha256"], content);
         EXPECT_EQ(disk["cutsCompletely"], true);
         EXPECT_NE(disk["sha1"], "da39a3ee5e6b4b0d3255bfef95601890afd80709") << "empty input";
       }},
      {"a size field 100 bytes short",
       sizeShort,
       {"size-field-short"},
       [](const Json& disk, const std::string& content) {
         EXPECT_EQ(disk["contentSha256"], content);
       }},
      {"one track's records say C 255",
       buildDisk(oddCylinder),
       {"id-mismatch"},
       [](const Json& disk, const std::string&) {
         EXPECT_EQ(disk["layout"]["cylinders"], 40);
         EXPECT_EQ(disk["layout"]["inferredMedia"], "2D");
       }},
      {"side 1's records say H 0",
       buildDisk(sideOneSaysHeadZero),
       {"id-mismatch"},
       [](const Json& disk, const std::string&) {
         EXPECT_EQ(disk["layout"]["heads"], 2);
         EXPECT_EQ(disk["layout"]["inferredMedia"], "2D");
       }},
      {"a 672-byte header",
       withShortHeader(sampleSystemDisk()),
       {"short-header"},
       [](const Json& disk, const std::string&) {
         EXPECT_EQ(disk["presentTracks"], 80);
         EXPECT_EQ(disk["layout"]["cylinders"], 40);
       }},
      {"a record without its data mark", buildDisk(noData), {"missing-mark"}, nullptr},
      {"one side at consecutive track indices",
       buildDisk(consecutive),
       {},
       [](const Json& disk, const std::string&) {
         EXPECT_EQ(disk["layout"]["cylinders"], 40);
         EXPECT_EQ(disk["layout"]["heads"], 1);
         EXPECT_EQ(disk["layout"]["inferredMedia"], "1D");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Json document = inspectJson(c.image, {"-s"});
    EXPECT_EQ(findingCodes(document), c.findings) << document["findings"];
    ASSERT_EQ(document["diskCount"], 1);
    if (c.check != nullptr) c.check(document["disks"][0], sampleContent);
  }
}

// An unused entry at the disk's size must not read the next disk's header
// as its records.
TEST_F(D88infoTest, UnusedEntriesDoNotReachIntoTheNextDisk) {
  Bytes chain = withUnusedEntries(80, 0, true);
  const Bytes next = buildDisk(sampleSystemDisk(true));
  chain.insert(chain.end(), next.begin(), next.end());
  const Json document = inspectJson(chain);
  EXPECT_TRUE(findingCodes(document).empty()) << document["findings"];
  EXPECT_EQ(document["disks"][0]["layout"]["cylinders"], 40);
  EXPECT_EQ(document["disks"][0]["layout"]["heads"], 2);
  EXPECT_EQ(document["disks"][0]["contentSha256"], document["disks"][1]["contentSha256"]);
}

// Tracks whose entries point at one run of records share its walk: -s lists
// the run once, and every form says the same of each track as of the first.
TEST_F(D88infoTest, ARunOfRecordsSharedByTracksIsListedOnce) {
  DiskLayout layout = sampleSystemDisk(true);  // records stored out of R order
  findSector(layout, 30, 3)->deleted = 0x10;
  Bytes disk = buildDisk(layout);
  const std::uint32_t track30 = getFixed32(disk, kTrackTableField + 4 * 30);
  putFixed32(disk, kTrackTableField + 4 * 31, track30);
  const ProcessResult text = inspect(disk, {"-s", "--map"});
  EXPECT_NE(text.out.find("    track  31: the records of track 30 (the same offset)\n"),
            std::string::npos)
      << text.out;
  // Both drawn in R order.
  EXPECT_NE(text.out.find("  C  15 |..d.............|..d.............|\n"), std::string::npos)
      << text.out;
  const Json document = inspectJson(disk, {"-s"});
  const Json& tracks = document["disks"][0]["tracks"];
  EXPECT_EQ(tracks[31]["sameAs"], 30);
  EXPECT_TRUE(tracks[31]["sectors"].empty());
  EXPECT_FALSE(tracks[30].contains("sameAs"));
  // Track 31's records say C 15 H 0, and both tracks hold the deleted one:
  // each track's findings are its own.
  EXPECT_EQ(findingCodes(document), (std::vector<std::string>{"id-mismatch", "deleted-data"}));
  EXPECT_EQ(document["findings"][0]["track"], 31);
  EXPECT_EQ(document["findings"][1]["tracks"], Json({30, 31}));
}

// A track that starts inside another's records shares them from there on:
// each is listed once, and what is repeated is judged within each track.
TEST_F(D88infoTest, TracksThatShareSomeRecordsListThemOnce) {
  const Bytes disk = buildDisk(overlappingTracksDisk());
  const ProcessResult text = inspect(disk, {"-s", "--map"});
  for (const char* line : {"    track   0: 6 x 256 B, C 0 H 0, R 1-6 in order, MFM\n",
                           "    track   1: 8 records: records 3 to 6 of track 0, 1 0 1 1, 0 0 4 1 "
                           "(duplicate), 1 0 3 1, "
                           "1 0 4 1\n",
                           "    track   2: 4 records: records 5 to 8 of track 1\n",
                           // Track 1's records in R order; its second C 0 H 0 R 4 is repeated
                           // there, not on track 2.
                           "  C   0 |......  |....2...|\n", "  C   1 |....    |-       |\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  const Json document = inspectJson(disk, {"-s"});
  const Json& tracks = document["disks"][0]["tracks"];
  EXPECT_EQ(tracks[1]["sectors"][0], Json({{"recordsOfTrack", 0}, {"from", 2}, {"count", 4}}));
  EXPECT_EQ(tracks[1]["sectors"].size(), 5u);
  EXPECT_EQ(tracks[2]["sectors"],
            Json::array({{{"recordsOfTrack", 1}, {"from", 4}, {"count", 4}}}));
  // Only track 1 repeats an identifier, and its count disagrees.
  std::vector<std::pair<std::string, Json>> findings;
  for (const Json& finding : document["findings"]) {
    findings.emplace_back(finding["code"], finding["tracks"]);
  }
  EXPECT_EQ(findings,
            (std::vector<std::pair<std::string, Json>>{
                {"id-mismatch", {1, 1}}, {"count-mismatch", {1, 1}}, {"duplicate-sector", {1, 1}}}))
      << document["findings"];
}

// Walks that start apart and join go on as one: the records from the join
// are listed once, and each walk's repeated identifiers are its own.
TEST_F(D88infoTest, WalksThatJoinShareWhatFollows) {
  DiskLayout layout;
  // Track 0's first record has 32 bytes of data, which hold a whole record
  // header (C 0 H 0 R 3 N 1, counting 4, 16 bytes of data) and its data: a
  // walk from there goes on to track 0's second record too.
  Bytes data(32, 0);
  data[2] = 3;
  data[3] = 1;
  data[kSectorCountField] = 4;
  data[kSectorDataLengthField] = 16;
  layout.tracks[0] = {SectorRecord{0, 0, 1, 1, data, {}, {}},
                      SectorRecord{0, 0, 2, 1, Bytes(256, 2), {}, {}},
                      SectorRecord{0, 0, 3, 1, Bytes(256, 3), {}, {}},
                      SectorRecord{0, 0, 4, 1, Bytes(256, 4), {}, {}}};
  layout.trackOffsetOverrides[1] = 688 + 16;  // inside the first record's data
  const Bytes disk = buildDisk(layout);
  const ProcessResult text = inspect(disk, {"-s", "--map"});
  for (const char* line : {"    track   0: 4 records: 0 0 1 1 (32 B), 0 0 2 1, 0 0 3 1, 0 0 4 1\n",
                           "    track   1: 4 records: 0 0 3 1 (16 B), records 2 to 4 of track 0\n",
                           // Track 1's R 3 of track 0 repeats its first record.
                           "  C   0 |s...|.s2.|\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  const Json document = inspectJson(disk, {});
  std::vector<std::pair<std::string, Json>> findings;
  for (const Json& finding : document["findings"]) {
    findings.emplace_back(finding["code"], finding["tracks"]);
  }
  EXPECT_EQ(findings, (std::vector<std::pair<std::string, Json>>{{"id-mismatch", {1, 1}},
                                                                 {"length-mismatch", {0, 1}},
                                                                 {"duplicate-sector", {1, 1}}}))
      << document["findings"];
}

// Walks that start one record apart, each counting 4: a track's records are
// named from the walk before it, which holds all but its last, not from the
// several walks that took each of them first.
TEST_F(D88infoTest, RecordsAreNamedFromTheWalkThatGoesOnFurthestWithThem) {
  constexpr int kRecordBytes = 16 + 256;
  DiskLayout layout;
  for (std::uint8_t r = 1; r <= 7; ++r) {
    layout.tracks[0].push_back(SectorRecord{0, 0, r, 1, Bytes(256, r), std::uint16_t{4}, {}});
  }
  for (int track = 1; track <= 3; ++track) {
    layout.trackOffsetOverrides[track] = static_cast<std::uint32_t>(688 + track * kRecordBytes);
  }
  const Bytes disk = buildDisk(layout);
  const ProcessResult text = inspect(disk, {"-s"});
  for (const char* line : {"    track   1: 4 records: records 2 to 4 of track 0, 0 0 5 1\n",
                           "    track   2: 4 records: records 2 to 4 of track 1, 0 0 6 1\n",
                           "    track   3: 4 records: records 2 to 4 of track 2, 0 0 7 1\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  const Json document = inspectJson(disk, {"-s"});
  EXPECT_EQ(document["disks"][0]["tracks"][3]["sectors"][0],
            Json({{"recordsOfTrack", 2}, {"from", 1}, {"count", 3}}));

  // A walk that ends before the one it names records from: track 1 reaches
  // R 5, counting 5, at its fifth place and ends there; track 0, starting
  // at R 4, goes on.
  DiskLayout later;
  for (std::uint8_t r = 1; r <= 7; ++r) {
    later.tracks[0].push_back(
        SectorRecord{0, 0, r, 1, Bytes(256, r), static_cast<std::uint16_t>(r == 5 ? 5 : 7), {}});
  }
  later.trackOffsetOverrides[0] = 688 + 3 * kRecordBytes;
  later.trackOffsetOverrides[1] = 688;
  const ProcessResult shorter = inspect(buildDisk(later), {"-s"});
  EXPECT_NE(shorter.out.find("    track   1: 5 records: 0 0 1 1, 0 0 2 1, 0 0 3 1, records 1 to 2 "
                             "of track 0\n"),
            std::string::npos)
      << shorter.out;
}

// The same records from more starts. With track 2's entry cleared, track 2's
// records are only track 1's, cut from track 0's where its walk ends; track
// 3 starts at track 0's second record and takes what tracks 0 and 1 list;
// track 4 starts at the third of track 2's records and, as track 1 did, runs
// into the end of the file.
TEST_F(D88infoTest, StretchesListedBeforeAreNamedTogether) {
  constexpr int kRecordBytes = 16 + 256;
  DiskLayout layout = overlappingTracksDisk();
  Bytes disk = buildDisk(layout);
  const std::uint32_t track2 = getFixed32(disk, kTrackTableField + 4 * 2);
  putFixed32(disk, kTrackTableField + 4 * 2, 0);
  putFixed32(disk, kTrackTableField + 4 * 3, 688 + kRecordBytes);
  putFixed32(disk, kTrackTableField + 4 * 4, track2 + 2 * kRecordBytes);
  const ProcessResult text = inspect(disk, {"-s"});
  for (const char* line :
       {"    track   0: 6 x 256 B, C 0 H 0, R 1-6 in order, MFM\n",
        "    track   1: 8 records: records 3 to 6 of track 0, 1 0 1 1, 0 0 4 1 (duplicate), 1 0 3 "
        "1, "
        "1 0 4 1\n",
        "    track   3: 9 records: records 2 to 6 of track 0, records 5 to 8 of track 1\n",
        "    track   4: 2 records: records 7 to 8 of track 1; 2 more records counted, past the end "
        "of the file\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
}

}  // namespace
