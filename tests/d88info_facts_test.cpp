// End-to-end tests of d88info, run as a process on images built for each
// test: the facts it finds of each disk (its layout, its records, its
// findings, its fingerprints) and its verdict about each output, checked
// against what d88cut then does.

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
#include "test_paths.h"

namespace {

TEST_F(D88infoTest, ListsTheSampleSystemDisk) {
  const ProcessResult result = inspect(buildDisk(sampleSystemDisk()));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, imagePath + R"(: 1 disk

disk 0
  file offset    0
  name           "SAMPLE SYSTEM"
  media type     2D (0x00)
  size field     348848
  write protect  no
  tracks         80 present
  layout         40 cylinders, 2 heads, 16 x 256 bytes, MFM; 80 formatted, 0 unformatted; laid out as 2D
  system disk    yes
  output   supplied         sectors not supplied
  PROG     45056 of 45056
  DRIVER    1536 of  1536
  MUS00     1280 of  1280
  MUS01     2048 of  2048
  MUS02     2048 of  2048
  MUS03     2048 of  2048
  MUS04     2048 of  2048
  crc32          cf96505e
  sha1           be375ba3a81015cb871d30872372f4d3b348e82b
  content        f7648d70fedc45f069aac513250bd03aecc3bbc47a553970fc80c6e9fe68f888 (sha256)
)");
}

TEST_F(D88infoTest, ListsEveryDiskOfAChain) {
  DiskLayout data;
  data.name = "DATA\x82\xA0\\\"";
  data.media = 0x20;
  data.tracks[0] = {SectorRecord{0, 0, 1, 1, Bytes(256, 0xE5), {}, {}}};
  DiskLayout odd;
  odd.name = "ODD";
  odd.media = 0x50;
  const Bytes first = buildDisk(data);
  const ProcessResult result = inspect(buildChain({data, odd}));
  EXPECT_EQ(result.exitStatus, 0);
  // The name is Shift_JIS: 0x82 0xA0 is "\u3042"; the backslash is doubled
  // and the double quote escaped.
  EXPECT_EQ(result.out, imagePath + R"(: 2 disks

disk 0
  file offset    0
  name           "DATA)" + std::string("\xE3\x81\x82") +
                            R"(\\\x22"
  media type     2HD (0x20)
  size field     )" + std::to_string(first.size()) +
                            R"(
  write protect  no
  tracks         1 present
  layout         a boot track only (track 0), 1 x 256 bytes, MFM; 1 formatted, 0 unformatted; too few tracks to tell the media
  system disk    no: the boot sector's label differs
    label found  "\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5"
    label wanted "Ultima IV    Sys "
  crc32          066cd26c
  sha1           933c1ac62bc5bceb51116497e59b91a8992fd87e
  content        0df55818d95f3149d996512631c93c340907c98816a044f06799bb0341283f41 (sha256)

disk 1
  file offset    )" + std::to_string(first.size()) +
                            R"(
  name           "ODD"
  media type     0x50
  size field     688
  write protect  no
  tracks         0 present
  layout         no formatted track (0 unformatted)
  system disk    no: there is no track 0, so no boot sector
  crc32          3c99d083
  sha1           3f8c93b69a57c04c8a1ef16f9be27da6e1782b33
  content        none: no track is formatted

readers  refused by MAME, HxC, SAMdisk (d88info --compat says why)
)");
}

// Damage to the sample disk, and what d88info must say about it.
struct DamageCase {
  const char* label;
  void (*damage)(DiskLayout&);
  const char* verdictLine;  // the start of the output's line of the listing
};

const DamageCase kDamageCases[] = {
    {"PROG sector missing", [](DiskLayout& disk) { removeSector(disk, 6, 5); },
     "  PROG     44800 of 45056   track 6 C 3 H 0 R 5 N 1 missing\n"},
    {"DRIVER sector short", [](DiskLayout& disk) { findSector(disk, 51, 12)->data.resize(100); },
     "  DRIVER    1380 of  1536   track 51 C 25 H 1 R 12 N 1 short (100 of 256 bytes)\n"},
    {"MUS01 and MUS02's track missing", [](DiskLayout& disk) { disk.tracks.erase(62); },
     "  MUS01        0 of  2048   track 62 C 31 H 0 R 1 N 1 missing; track 62 C 31 H 0 R 2 N 1 "
     "missing;"},
    {"PROG's run crosses into a missing track", [](DiskLayout& disk) { disk.tracks.erase(5); },
     "  PROG     40960 of 45056   track 5 C 2 H 1 R 1 N 1 missing;"},
    {"two gaps in one run",
     [](DiskLayout& disk) {
       removeSector(disk, 4, 3);
       findSector(disk, 4, 9)->data.resize(7);
     },
     "  PROG     44551 of 45056   track 4 C 2 H 0 R 3 N 1 missing; track 4 C 2 H 0 R 9 N 1 short "
     "(7 of 256 bytes)\n"},
};

TEST_F(D88infoTest, NamesTheSectorsThatAnOutputLacks) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.label);
    DiskLayout disk = sampleSystemDisk(true);
    c.damage(disk);
    const ProcessResult result = inspect(buildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find(c.verdictLine), std::string::npos) << result.out;
  }
}

TEST_F(D88infoTest, VerdictMatchesWhatD88cutDoes) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.label);
    DiskLayout disk = sampleSystemDisk(true);
    c.damage(disk);
    const Bytes image = buildDisk(disk);
    const Json report = inspectJson(image);
    const ProcessResult cutResult = cut(image);

    std::string expectedWarnings;
    for (const Json& output : report["disks"][0]["outputs"]) {
      const std::string name = output["name"];
      const int supplied = output["supplied"];
      const int length = output["length"];
      SCOPED_TRACE(name);
      EXPECT_EQ(output["firstMissing"].is_null(), supplied == length);
      EXPECT_EQ(output["gaps"].empty(), supplied == length);
      int gapBytes = 0;
      for (const Json& gap : output["gaps"]) {
        gapBytes += (256 - gap["bytesPresent"].get<int>()) * gap["count"].get<int>();
      }
      EXPECT_EQ(supplied + gapBytes, length);
      if (supplied < length) {
        expectedWarnings += name + ": only " + std::to_string(supplied) + " of " +
                            std::to_string(length) + " bytes could be read; the rest is zero\n";
      }
      // d88cut wrote exactly the bytes the records hold, and zeros for the
      // rest, as the layout itself says.
      const Output& planned = *std::find_if(kOutputs.begin(), kOutputs.end(),
                                            [&](const Output& o) { return name == o.name; });
      int layoutSupplied = 0;
      EXPECT_TRUE(readFile(work.file(name)) == outputFromLayout(disk, planned, &layoutSupplied));
      EXPECT_EQ(layoutSupplied, supplied);
      std::filesystem::remove(work.file(name));
    }
    EXPECT_EQ(cutResult.err, expectedWarnings);
    EXPECT_EQ(cutResult.exitStatus, expectedWarnings.empty() ? 0 : 1);
  }
}

// Two sizes as common as each other on a track: the layout takes the
// smaller, whichever comes first.
TEST_F(D88infoTest, TiedSectorSizesTakeTheSmaller) {
  DiskLayout disk;
  disk.tracks[0] = {SectorRecord{0, 0, 1, 2, Bytes(512, 1), {}, {}},
                    SectorRecord{0, 0, 2, 1, Bytes(256, 2), {}, {}},
                    SectorRecord{0, 0, 3, 2, Bytes(512, 3), {}, {}},
                    SectorRecord{0, 0, 4, 1, Bytes(256, 4), {}, {}}};
  EXPECT_EQ(inspectJson(buildDisk(disk))["disks"][0]["layout"]["sectorBytes"], 256);
}

TEST_F(D88infoTest, ListsSectorIdentifiersInFileOrder) {
  DiskLayout disk = sampleSystemDisk(true);
  disk.tracks[7].push_back(disk.tracks[7].front());  // a duplicate identifier
  // The C H R of an earlier record with another N is no duplicate.
  disk.tracks[63].push_back(disk.tracks[63].front());
  disk.tracks[63].back().n = 2;
  disk.tracks[63].back().data.resize(512);
  disk.tracks[79].clear();  // its offset is the disk's end: an unused entry, no track
  const ProcessResult result = inspect(buildDisk(disk), {"-s"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("  tracks         79 present, 1 unused entry at the disk's end\n"),
            std::string::npos)
      << result.out;

  for (const int track : {0, 7, 63}) {
    SCOPED_TRACE(track);
    const auto& records = disk.tracks[track];
    std::string line =
        "    track " + std::string(track < 10 ? "  " : " ") + std::to_string(track) + ": ";
    if (records.empty()) line += "unformatted";
    if (!records.empty()) line += std::to_string(records.size()) + " records:";
    const char* separator = " ";
    for (const SectorRecord& sector : records) {
      line += separator + std::to_string(sector.c) + " " + std::to_string(sector.h) + " " +
              std::to_string(sector.r) + " " + std::to_string(sector.n);
      separator = ", ";
    }
    if (track == 7) line += " (duplicate)";
    EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << line;
  }
  // A track of R 1..16 in order is one line; R 1, 2, 4 is not in order.
  DiskLayout ordered = sampleSystemDisk();
  ordered.tracks[9][2].r = 4;
  ordered.tracks[9].resize(3);
  const ProcessResult regular = inspect(buildDisk(ordered), {"-s"});
  EXPECT_NE(regular.out.find("    track   5: 16 x 256 B, C 2 H 1, R 1-16 in order, MFM\n"),
            std::string::npos)
      << regular.out;
  EXPECT_NE(regular.out.find("    track   9: 3 records: 4 1 1 1, 4 1 2 1, 4 1 4 1\n"),
            std::string::npos)
      << regular.out;
  // A line of 5,000 records, some 100 KB, comes out whole.
  DiskLayout many;
  for (int r = 0; r < 5000; ++r) {
    many.tracks[0].push_back(SectorRecord{0, 0, static_cast<std::uint8_t>(r), 1, {}, {}, {}});
  }
  const std::string manyOut = inspect(buildDisk(many), {"-s"}).out;
  const std::size_t line = manyOut.find("    track   0: 5000 records: 0 0 0 1 (0 B), ");
  ASSERT_NE(line, std::string::npos) << manyOut.substr(0, 2000);
  const std::string listed = manyOut.substr(line, manyOut.find('\n', line) - line);
  // Each record's marks end in ")": "0 0 1 1 (0 B)", "(0 B, duplicate)".
  EXPECT_EQ(std::count(listed.begin(), listed.end(), ')'), 5000);
  const std::string last = ", 0 0 135 1 (0 B, duplicate)";  // R 4999 mod 256
  EXPECT_EQ(listed.substr(listed.size() - last.size()), last);
  EXPECT_EQ(result.out.find("track  80:"), std::string::npos) << "an absent track was listed";
  EXPECT_EQ(result.out.find("track  79:"), std::string::npos) << "an unused entry was listed";
}

// The records of each track of a one-disk image, read here straight from
// its bytes: every track the table names, from its first record on for the
// count that record gives. The images this is used on end cleanly, so it
// needs none of the reader's care for damage.
Json recordsAsStored(const Bytes& file) {
  auto byteAt = [&](std::size_t offset) { return static_cast<int>(file.at(offset)); };
  Json tracks = Json::array();
  for (int track = 0; track < 164; ++track) {
    std::size_t offset = getFixed32(file, kTrackTableField + 4 * static_cast<std::size_t>(track));
    if (offset == 0) continue;
    Json sectors = Json::array();
    const int count = byteAt(offset + 4) | byteAt(offset + 5) << 8;
    for (int i = 0; i < count; ++i) {
      const int dataLength = byteAt(offset + 14) | byteAt(offset + 15) << 8;
      sectors.push_back({{"c", byteAt(offset)},
                         {"h", byteAt(offset + 1)},
                         {"r", byteAt(offset + 2)},
                         {"n", byteAt(offset + 3)},
                         {"dataLength", dataLength},
                         {"density", byteAt(offset + 6)},
                         {"deleted", byteAt(offset + 7) != 0},
                         {"status", byteAt(offset + 8)}});
      offset += 16 + static_cast<std::size_t>(dataLength);
    }
    tracks.push_back({{"track", track}, {"sectors", sectors}});
  }
  return tracks;
}

// Images written by other tools, with what an independent reading of them
// found: the findings must be exactly these.
TEST_F(D88infoTest, RealImagesAreDescribedTruthfully) {
  struct Case {
    const char* file;
    std::string name;
    bool writeProtected;
    Json layout;
    std::vector<std::string> findings;
    std::string reason;
  };
  const Case cases[] = {
      {"fm7sd-sdinit-fm7.d77",
       "",
       false,
       {{"cylinders", 40},
        {"heads", 2},
        {"sectorsPerTrack", 16},
        {"sectorBytes", 256},
        {"encoding", "MFM"},
        {"formattedTracks", 80},
        {"unformattedTracks", 0},
        {"missingTracks", 0},
        {"inferredMedia", "2D"}},
       {},
       "label-differs"},
      {"77avemu-demo.d77",
       "FM7DISK",
       false,
       {{"cylinders", 40},
        {"heads", 2},
        {"sectorsPerTrack", 16},
        {"sectorBytes", 256},
        {"encoding", "MFM"},
        {"formattedTracks", 80},
        {"unformattedTracks", 0},
        {"missingTracks", 0},
        {"inferredMedia", "2D"}},
       {},
       "label-differs"},
      // Track 160 (C 80 H 0) holds 26 records of 256 bytes, each with the
      // deleted-data mark: the filler track of a PC-88VA disk, which is no
      // cylinder of it.
      {"vaeg-sgpdemo.d88",
       "HxCFE",
       false,
       {{"cylinders", 80},
        {"heads", 2},
        {"sectorsPerTrack", 8},
        {"sectorBytes", 1024},
        {"encoding", "MFM"},
        {"formattedTracks", 161},
        {"unformattedTracks", 0},
        {"missingTracks", 0},
        {"inferredMedia", "2HD"}},
       {"filler-track"},
       "no-boot-sector"},
      {"townsemu-util.d77",
       "D77_DISK",
       true,
       {{"cylinders", 77},
        {"heads", 2},
        {"sectorsPerTrack", 8},
        {"sectorBytes", 1024},
        {"encoding", "MFM"},
        {"formattedTracks", 154},
        {"unformattedTracks", 0},
        {"missingTracks", 0},
        {"inferredMedia", "2HD"}},
       {"media-mismatch"},
       "no-boot-sector"},
      // A boot track alone, 26 x 256 MFM: too dense for anything but 2HD,
      // while one track can't tell the sides or the cylinders.
      {"x1tcv-2hd.d88",
       "x1t_crtcv_2hd",
       false,
       {{"cylinders", 1},
        {"heads", 1},
        {"sectorsPerTrack", 26},
        {"sectorBytes", 256},
        {"encoding", "MFM"},
        {"formattedTracks", 1},
        {"unformattedTracks", 0},
        {"missingTracks", 0},
        {"inferredMedia", "2HD"}},
       {},
       "label-differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProcessResult result = runInfo({"--json", "-s", std::string(kImagesDir) + "/" + c.file});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Json document = Json::parse(result.out);
    const Json& disk = document["disks"][0];
    EXPECT_EQ(disk["name"], c.name);
    EXPECT_EQ(disk["writeProtected"], c.writeProtected);
    EXPECT_EQ(disk["layout"], c.layout);
    EXPECT_EQ(disk["systemDiskReason"], c.reason);
    std::vector<std::string> codes;
    for (const Json& finding : document["findings"]) codes.push_back(finding["code"]);
    EXPECT_EQ(codes, c.findings);
    Json listed = Json::array();
    for (const Json& track : disk["tracks"]) {
      listed.push_back({{"track", track["track"]}, {"sectors", track["sectors"]}});
    }
    EXPECT_EQ(listed, recordsAsStored(readFile(std::string(kImagesDir) + "/" + c.file)));
  }
  // The text says what the boot-track image holds, and the filler track is
  // no cylinder of the PC-88VA disk.
  const struct {
    const char* file;
    const char* layout;
  } lines[] = {
      {"x1tcv-2hd.d88",
       "  layout         a boot track only (track 0), 26 x 256 bytes, MFM; 1 formatted, 0 "
       "unformatted; laid out as 2HD\n"},
      {"vaeg-sgpdemo.d88",
       "  layout         80 cylinders, 2 heads, 8 x 1024 bytes, MFM; 161 formatted, 0 "
       "unformatted; laid out as 2HD\n"},
  };
  for (const auto& line : lines) {
    const ProcessResult text = runInfo({std::string(kImagesDir) + "/" + line.file});
    EXPECT_NE(text.out.find(line.layout), std::string::npos) << text.out;
  }
}

// Why a disk isn't the system disk, with the label bytes it has.
TEST_F(D88infoTest, SaysWhyADiskIsNotTheSystemDisk) {
  DiskLayout noBoot = sampleSystemDisk();
  removeSector(noBoot, 0, 1);
  DiskLayout shortBoot = sampleSystemDisk();
  findSector(shortBoot, 0, 1)->data.resize(10);  // the label needs bytes 1..17
  DiskLayout otherLabel = sampleSystemDisk();
  findSector(otherLabel, 0, 1)->data[5] = 'X';
  const Json document = inspectJson(buildChain({noBoot, shortBoot, otherLabel}));
  const Json& disks = document["disks"];
  ASSERT_EQ(disks.size(), 3u);
  const std::string label = kSystemLabel;
  const struct {
    const char* reason;
    std::string labelBytes;
  } expected[] = {
      {"no-boot-sector", ""},
      {"boot-sector-short", label.substr(0, 9)},
      {"label-differs", label.substr(0, 4) + "X" + label.substr(5)},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].reason);
    EXPECT_EQ(disks[i]["systemDisk"], false);
    EXPECT_EQ(disks[i]["systemDiskReason"], expected[i].reason);
    const std::string& bytes = expected[i].labelBytes;
    EXPECT_EQ(disks[i]["bootLabelBytes"],
              Json(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  }
}

// Shapes real files have that the images above lack, built here, and the
// findings each must give: these and no others.
TEST_F(D88infoTest, FindingsNameWhereTheFileAndItsHeadersDisagree) {
  // Zero-filled tracks at the end, as FM-7 tools leave them: every record
  // counts 0, and the walk must not read on into the next disk.
  DiskLayout zeroTracks = sampleSystemDisk();
  for (int track = 76; track < 80; ++track) {
    for (SectorRecord& record : zeroTracks.tracks[track]) {
      record = SectorRecord{0, 0, 0, 0, Bytes(256, 0), std::uint16_t{0}, {}};
    }
  }
  DiskLayout singleSided = sampleSystemDisk();
  for (int track = 1; track < 80; track += 2) singleSided.tracks.erase(track);
  DiskLayout statuses = sampleSystemDisk();
  findSector(statuses, 10, 3)->status = 0xB0;
  findSector(statuses, 10, 4)->status = 0xF0;
  findSector(statuses, 11, 1)->deleted = 0x10;
  statuses.tracks[12].push_back(*findSector(statuses, 12, 5));
  findSector(statuses, 13, 2)->data.resize(100);
  Bytes truncated = buildDisk(sampleSystemDisk());
  truncated.resize(truncated.size() - 100);
  Bytes stray = buildDisk(sampleSystemDisk());
  stray.push_back(0x1A);
  const Bytes sixtyFive = buildChain(std::vector<DiskLayout>(65, DiskLayout{}));

  struct Case {
    const char* label;
    Bytes image;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {"zero-filled tracks", buildChain({zeroTracks, DiskLayout{}}), {}},
      {"one side with a two-sided media byte", buildDisk(singleSided), {"media-mismatch"}},
      {"bad statuses, a deleted mark, a duplicate, a short record",
       buildDisk(statuses),
       {"length-mismatch", "duplicate-sector", "crc-error", "missing-mark", "deleted-data"}},
      {"a file cut short inside a record", truncated, {"disk-truncated", "record-truncated"}},
      {"a stray byte after the last disk", stray, {"trailing-bytes"}},
      {"65 disks", sixtyFive, {"more-disks"}},
      {"a 672-byte header", withShortHeader(sampleSystemDisk()), {"short-header"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Json document = inspectJson(c.image, {"-s"});
    std::vector<std::string> codes;
    for (const Json& finding : document["findings"]) {
      codes.push_back(finding["code"]);
      EXPECT_FALSE(finding["message"].get<std::string>().empty());
    }
    EXPECT_EQ(codes, c.findings);
  }

  const Json zero = inspectJson(buildChain({zeroTracks, DiskLayout{}}), {"-s"});
  const Json& disk = zero["disks"][0];
  EXPECT_EQ(disk["layout"]["formattedTracks"], 76);
  EXPECT_EQ(disk["layout"]["unformattedTracks"], 4);
  EXPECT_EQ(disk["tracks"][79]["state"], "unformatted");
  EXPECT_TRUE(disk["tracks"][79]["sectors"].empty());
}

// Sets byte `offset` of every record header of the disk at the start of
// `bytes` to `value`, walking the records as the track table places them.
void setRecordHeaderByte(Bytes& bytes, std::size_t offset, std::uint8_t value) {
  const std::uint32_t size = getFixed32(bytes, kDiskSizeField);
  for (int track = 0; track < d88::format::kTrackCount; ++track) {
    std::size_t at = getFixed32(bytes, kTrackTableField + 4 * static_cast<std::size_t>(track));
    if (at == 0 || at >= size) continue;
    const int records = bytes[at + kSectorCountField] | bytes[at + kSectorCountField + 1] << 8;
    for (int k = 0; k < records; ++k) {
      bytes[at + offset] = value;
      at += 16 + (bytes[at + kSectorDataLengthField] | bytes[at + kSectorDataLengthField + 1] << 8);
    }
  }
}

// Tracks 0..`tracks` - 1 of `sectors` records C index / 2, H index % 2, R 1..
// of `bytes` bytes each, with the density byte `density`.
DiskLayout uniformDisk(std::uint8_t media, int tracks, int sectors, int bytes,
                       std::uint8_t density = 0) {
  DiskLayout disk;
  disk.media = media;
  const auto n = static_cast<std::uint8_t>(bytes == 128   ? 0
                                           : bytes == 256 ? 1
                                           : bytes == 512 ? 2
                                                          : 3);
  for (int t = 0; t < tracks; ++t) {
    for (int r = 1; r <= sectors; ++r) {
      SectorRecord record{static_cast<std::uint8_t>(t / 2),
                          static_cast<std::uint8_t>(t % 2),
                          static_cast<std::uint8_t>(r),
                          n,
                          Bytes(static_cast<std::size_t>(bytes), 0xE5),
                          {},
                          {}};
      record.density = density;
      disk.tracks[t].push_back(record);
    }
  }
  return disk;
}

// Shapes that other writers of D88 files leave, each read as its writer
// meant it and named by its finding, and each shape's neighbour that is
// no such variant. The sector search of d88cut isn't changed by any: the
// sample disks still cut completely.
TEST_F(D88infoTest, WriterVariantsAreReadAsTheirWritersMeantThem) {
  // A PC-88VA disk's filler track: past the sample's 40 cylinders, track 80
  // (C 40 H 0) holds 26 records of 256 bytes, each with the deleted-data
  // mark (byte 7 0x10) and the status 0x10 (read cleanly, deleted).
  DiskLayout filler = sampleSystemDisk();
  for (int r = 1; r <= 26; ++r) {
    SectorRecord record{40, 0, static_cast<std::uint8_t>(r), 1, Bytes(256, 0), {}, {}};
    record.deleted = 0x10;
    record.status = 0x10;
    filler.tracks[80].push_back(record);
  }
  // One record of the track without the mark: no filler, a 41st cylinder.
  DiskLayout notFiller = filler;
  notFiller.tracks[80][3].deleted = 0;
  notFiller.tracks[80][3].status = 0;
  // The same track, but after only two tracks of cylinders 0 and 5 (so
  // that it is the cylinder right after theirs, 6, at track 12): a disk of
  // gaps, not a filled one. And on the filled disk, with records that name
  // cylinder 0.
  DiskLayout sparseFiller;
  sparseFiller.tracks[0] = filler.tracks[0];
  sparseFiller.tracks[10] = filler.tracks[10];
  sparseFiller.tracks[12] = filler.tracks[80];
  for (SectorRecord& record : sparseFiller.tracks[12]) record.c = 6;
  DiskLayout misnamedFiller = filler;
  for (SectorRecord& record : misnamedFiller.tracks[80]) record.c = 0;
  // Every record's count written 0x1000 (bytes 4, 5: 0x00 0x10) for 16.
  DiskLayout swapped = sampleSystemDisk();
  for (auto& [track, records] : swapped.tracks) {
    for (SectorRecord& record : records) record.count = 0x1000;
  }
  // One record of track 5 counting 16 as it should: that track's count is
  // no swapped one, and its walk goes on as the sector search's does, into
  // the tracks after it (whose C are more common there than its own).
  DiskLayout partlySwapped = swapped;
  findSector(partlySwapped, 5, 8)->count = 16;
  // Three more records of track 79, also counting 0x1000: read as 16, the
  // walk would leave them to no track, so no count is read as swapped.
  DiskLayout swappedLonger = swapped;
  for (int r = 17; r <= 19; ++r) {
    SectorRecord record{
        39, 1, static_cast<std::uint8_t>(r), 1, Bytes(256, 0), std::uint16_t{0x1000}, {}};
    swappedLonger.tracks[79].push_back(record);
  }
  // The entries of the tracks the disk lacks, 80..163, written 0xFFFFFFFF.
  DiskLayout allOnes = sampleSystemDisk();
  for (int track = 80; track < 164; ++track) allOnes.trackOffsetOverrides[track] = 0xFFFFFFFFu;
  // 16 x 256 bytes on a track marked FM (byte 6 0x40) of a 2D disk: 4,096
  // bytes of data where an FM track of 2D carries 3,125 in a turn.
  DiskLayout fmTwoD = sampleSystemDisk();
  for (auto& [track, records] : fmTwoD.tracks) {
    for (SectorRecord& record : records) record.density = 0x40;
  }
  // A 1.44 MB disk's shape, 2HD with 18 x 512 bytes a track, whose records
  // hold 0x01 at byte 0x0D, the last reserved byte of the record header.
  const DiskLayout wide = uniformDisk(0x20, 4, 18, 512);
  Bytes rpm = buildDisk(wide);
  setRecordHeaderByte(rpm, d88::format::kRpmFlagOffset, 0x01);
  // The same byte on disks of other shapes is no flag of anything, and told
  // nowhere: a 2D disk, and 2HD disks of 15 x 512 and 18 x 1,024 bytes.
  Bytes reservedSet = buildDisk(sampleSystemDisk());
  setRecordHeaderByte(reservedSet, d88::format::kRpmFlagOffset, 0x01);
  Bytes reservedFifteen = buildDisk(uniformDisk(0x20, 4, 15, 512));
  setRecordHeaderByte(reservedFifteen, d88::format::kRpmFlagOffset, 0x01);
  Bytes reservedKilobytes = buildDisk(uniformDisk(0x20, 4, 18, 1024));
  setRecordHeaderByte(reservedKilobytes, d88::format::kRpmFlagOffset, 0x01);
  DiskLayout wideTwoDd = wide;
  wideTwoDd.media = 0x10;
  Bytes reservedTwoDd = buildDisk(wideTwoDd);
  setRecordHeaderByte(reservedTwoDd, d88::format::kRpmFlagOffset, 0x01);
  // Byte 0x11 0x10 with a raw-track table at 0x2B0 whose first entry points
  // at the track data (0x540) as a track-table entry would: no track, and
  // nothing between 0x2B0 and 0x540 is a gap. The same byte with the track
  // data at 688 is no variant.
  const Bytes raw = withRawTrackTable(
      sampleSystemDisk(), {static_cast<std::uint32_t>(d88::format::kRawTableHeaderSize)});
  Bytes rawFlagOnly = buildDisk(sampleSystemDisk());
  rawFlagOnly[d88::format::kRawTableFlagOffset] = d88::format::kRawTableFlag;
  // The track data at 0x540 but byte 0x11 left 0: no variant either.
  Bytes rawTableOnly = raw;
  rawTableOnly[d88::format::kRawTableFlagOffset] = 0;

  struct Case {
    const char* label;
    Bytes image;
    std::vector<std::string> findings;
    bool cutsCompletely;
  };
  const Case cases[] = {
      {"a filler track", buildDisk(filler), {"filler-track"}, true},
      {"a lone track with one record undeleted", buildDisk(notFiller), {"deleted-data"}, true},
      {"a lone deleted track on a sparse disk",
       buildDisk(sparseFiller),
       {"media-mismatch", "deleted-data"},
       false},
      {"a lone deleted track naming cylinder 0",
       buildDisk(misnamedFiller),
       {"id-mismatch", "deleted-data"},
       true},
      {"counts with their bytes swapped", buildDisk(swapped), {"count-swapped"}, true},
      {"counts swapped, 19 records on the last track",
       buildDisk(swappedLonger),
       {"id-mismatch", "count-mismatch"},
       true},
      {"counts swapped but one",
       buildDisk(partlySwapped),
       {"id-mismatch", "count-mismatch", "count-swapped"},
       true},
      {"unused entries of 0xFFFFFFFF", buildDisk(allOnes), {"unused-ffffffff"}, true},
      {"16 x 256 FM on 2D", buildDisk(fmTwoD), {"fm-overfull"}, true},
      // 2,816 bytes and 110 of marks and CRCs fit in 3,125; 3,072 and 120
      // don't.
      {"11 x 256 FM on 2D", buildDisk(uniformDisk(0x00, 4, 11, 256, 0x40)), {}, false},
      {"12 x 256 FM on 2D", buildDisk(uniformDisk(0x00, 4, 12, 256, 0x40)), {"fm-overfull"}, false},
      // 5,120 bytes and 50 of marks and CRCs: within the 5,208 of a turn at
      // 500 kbit/s and 360 rpm, if only with no gaps.
      {"5 x 1024 FM on 2HD", buildDisk(uniformDisk(0x20, 4, 5, 1024, 0x40)), {}, false},
      // 5,376 bytes and 210: past the 5,208 of 360 rpm (within 300 rpm's 6,250).
      {"21 x 256 FM on 2HD",
       buildDisk(uniformDisk(0x20, 4, 21, 256, 0x40)),
       {"fm-overfull"},
       false},
      {"the rpm flag of a 1.44 MB disk", rpm, {"rpm-flag"}, false},
      {"a 1.44 MB disk without the flag", buildDisk(wide), {}, false},
      {"byte 0x0D set on a 2D disk", reservedSet, {}, true},
      {"byte 0x0D set on 2HD 15 x 512", reservedFifteen, {}, false},
      {"byte 0x0D set on 2HD 18 x 1024", reservedKilobytes, {}, false},
      {"byte 0x0D set on 18 x 512 with the media byte 2DD",
       reservedTwoDd,
       {"media-mismatch"},
       false},
      {"a raw-track table", raw, {"raw-track-table"}, true},
      {"byte 0x11 0x10 alone", rawFlagOnly, {}, true},
      {"the track data at 0x540 alone", rawTableOnly, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Json document = inspectJson(c.image, {"-s"});
    std::vector<std::string> codes;
    for (const Json& finding : document["findings"]) codes.push_back(finding["code"]);
    EXPECT_EQ(codes, c.findings);
    EXPECT_EQ(document["disks"][0]["cutsCompletely"], c.cutsCompletely);
  }

  // What each variant's facts are, read as meant.
  const Json fillerDisk = inspectJson(buildDisk(filler))["disks"][0];
  EXPECT_EQ(fillerDisk["layout"]["cylinders"], 40);
  EXPECT_EQ(fillerDisk["layout"]["formattedTracks"], 81);
  EXPECT_EQ(inspectJson(buildDisk(notFiller))["disks"][0]["layout"]["cylinders"], 41);
  const Json swappedDisk = inspectJson(buildDisk(swapped), {"-s"})["disks"][0];
  // Read as 16 a track, the disk holds what the sample holds.
  EXPECT_EQ(swappedDisk["contentSha256"],
            inspectJson(buildDisk(sampleSystemDisk()))["disks"][0]["contentSha256"]);
  for (const Json& track : swappedDisk["tracks"]) {
    ASSERT_EQ(track["sectors"].size(), 16u) << track["track"];
  }
  const Json allOnesDisk = inspectJson(buildDisk(allOnes))["disks"][0];
  EXPECT_EQ(allOnesDisk["presentTracks"], 80);
  EXPECT_EQ(allOnesDisk["findingCount"], 1);
  const Json rawDisk = inspectJson(raw)["disks"][0];
  EXPECT_EQ(rawDisk["presentTracks"], 80);
  EXPECT_EQ(rawDisk["layout"]["cylinders"], 40);
}

// The same disk under other headers and another order of its records
// keeps its content fingerprint; its bytes as stored don't.
TEST_F(D88infoTest, ContentFingerprintIgnoresTheHeaderAndTheRecordOrder) {
  const Bytes sample = buildDisk(sampleSystemDisk());
  DiskLayout renamed = sampleSystemDisk(true);  // scrambled records
  renamed.name = "ANOTHER NAME";
  renamed.media = 0x10;
  Bytes protectedCopy = buildDisk(renamed);
  protectedCopy[0x1A] = 0x10;
  DiskLayout changed = sampleSystemDisk();
  findSector(changed, 30, 7)->data[100] ^= 1;
  DiskLayout renumbered = sampleSystemDisk();
  findSector(renumbered, 30, 7)->deleted = 0x10;

  const struct {
    const char* label;
    Bytes image;
    int disk;
    bool sameContent;
    bool sameBytes;
  } cases[] = {
      {"renamed, write-protected, 2DD, records scrambled", protectedCopy, 0, true, false},
      {"a 672-byte header", withShortHeader(sampleSystemDisk()), 0, true, false},
      // A disk's stored bytes, wherever it lies in a chain, are its own.
      {"the second disk of a chain", buildChain({DiskLayout{}, sampleSystemDisk()}), 1, true, true},
      {"the first disk of a chain", buildChain({sampleSystemDisk(), DiskLayout{}}), 0, true, true},
      {"one data byte changed", buildDisk(changed), 0, false, false},
      {"one deleted-data mark", buildDisk(renumbered), 0, false, false},
  };
  const Json original = inspectJson(sample)["disks"][0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Json disk = inspectJson(c.image)["disks"][c.disk];
    EXPECT_EQ(disk["contentSha256"] == original["contentSha256"], c.sameContent);
    EXPECT_EQ(disk["sha1"] == original["sha1"], c.sameBytes);
    EXPECT_EQ(disk["crc32"] == original["crc32"], c.sameBytes);
  }
}

// For a file of one disk, the stored checksums are the file's own, as
// sha1sum and zlib's crc32 give them.
TEST_F(D88infoTest, StoredChecksumsOfAOneDiskFileAreTheFilesOwn) {
  const struct {
    const char* file;
    const char* crc32;
    const char* sha1;
  } cases[] = {
      {"fm7sd-sdinit-fm7.d77", "475602d8", "25317baa6f2f4eb4dfaf7ae6d9a421f87aabb326"},
      {"townsemu-util.d77", "33ab8f1b", "2629ceba7fdbf07ac9ab57f217ad3dafd18a513e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProcessResult result = runInfo({"--json", std::string(kImagesDir) + "/" + c.file});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Json disk = Json::parse(result.out)["disks"][0];
    EXPECT_EQ(disk["crc32"], c.crc32);
    EXPECT_EQ(disk["sha1"], c.sha1);
  }
}

// A disk stored with a size field of 0 ends the chain and holds the rest of
// the file: its stored checksums cover those bytes wherever it lies, and
// two such disks don't look alike.
TEST_F(D88infoTest, SizeFieldOfZeroTakesTheRestOfTheFile) {
  Bytes sizeZero = buildDisk(sampleSystemDisk());
  putFixed32(sizeZero, kDiskSizeField, 0);
  Bytes otherZero = buildDisk(variantSystemDisk());
  putFixed32(otherZero, kDiskSizeField, 0);
  Bytes behindAnother = buildDisk(DiskLayout{});
  behindAnother.insert(behindAnother.end(), sizeZero.begin(), sizeZero.end());
  const Json alone = inspectJson(sizeZero)["disks"][0];
  const Json behind = inspectJson(behindAnother);
  ASSERT_EQ(behind["diskCount"], 2);
  EXPECT_EQ(behind["disks"][1]["sha1"], alone["sha1"]);
  EXPECT_EQ(behind["disks"][1]["crc32"], alone["crc32"]);
  EXPECT_EQ(findingCodes(behind), std::vector<std::string>{"size-field-invalid"})
      << "the bytes after the header are the disk's, not trailing";
  EXPECT_NE(inspectJson(otherZero)["disks"][0]["contentSha256"], alone["contentSha256"]);
}

// Disks with nothing on them have no content, so they are never the same
// disk as another.
TEST_F(D88infoTest, EmptyDisksHaveNoContentAndAreNoDuplicates) {
  DiskLayout blank;
  blank.name = "BLANK";
  DiskLayout unformatted;
  unformatted.tracks[0] = {SectorRecord{0, 0, 0, 0, Bytes(256, 0), std::uint16_t{0}, {}}};
  writeFile(imagePath, buildChain({blank, unformatted, blank}));
  const Json document = Json::parse(runInfo({"--json", imagePath}).out);
  for (const Json& disk : document["disks"]) EXPECT_TRUE(disk["contentSha256"].is_null());
  EXPECT_EQ(runInfo({"--duplicates", imagePath}).out,
            "no two of the 3 disks hold the same content\n");
  EXPECT_NE(runInfo({imagePath}).out.find("  content        none: no track is formatted\n"),
            std::string::npos);
}

// A file cut short: the tracks past its end are missing (not unformatted),
// told once with their range, and the track cut inside lacks the records
// its count promises.
TEST_F(D88infoTest, TracksLostToATruncatedFileAreMissingAndToldOnce) {
  Bytes cut = buildDisk(sampleSystemDisk());
  const std::size_t track46 = getFixed32(cut, kTrackTableField + 4 * 46);
  cut.resize(track46 + 16 + 3 * 272 + 100);  // inside the data of track 46's fourth record
  const Json document = inspectJson(cut, {"-s", "--map"});
  EXPECT_EQ(findingCodes(document),
            (std::vector<std::string>{"disk-truncated", "count-mismatch", "record-truncated"}));
  const Json& truncated = document["findings"][0];
  EXPECT_EQ(truncated["tracks"], Json({47, 79}));
  EXPECT_EQ(truncated["count"], 33);
  EXPECT_NE(truncated["message"].get<std::string>().find("tracks 47 to 79 (33) lie past the end"),
            std::string::npos)
      << truncated["message"];
  const Json& disk = document["disks"][0];
  EXPECT_EQ(disk["layout"]["missingTracks"], 33);
  EXPECT_EQ(disk["layout"]["unformattedTracks"], 0);
  EXPECT_EQ(disk["tracks"][47]["state"], "missing");
  EXPECT_EQ(disk["tracks"][46]["state"], "formatted");
  EXPECT_EQ(disk["tracks"][46]["missingRecords"], 12);
  // The map draws the lost records and tracks as missing, never unformatted.
  const std::string row23 = disk["map"][24];
  EXPECT_EQ(row23, "C  23 |...s------------|-               |");

  const ProcessResult text = inspect(cut, {"-s"});
  EXPECT_NE(text.out.find("    track  47: missing: past the end of the file\n"), std::string::npos);
  EXPECT_NE(text.out.find("12 more records counted, past the end of the file\n"), std::string::npos)
      << text.out;

  // Two records that count 40 and the file's end after them: a row of the
  // map draws 32 cells and says that it goes on.
  DiskLayout counted;
  counted.tracks[0] = {SectorRecord{0, 0, 1, 1, Bytes(256, 1), 40, {}},
                       SectorRecord{0, 0, 2, 1, Bytes(256, 2), 40, {}}};
  const Json lacking = inspectJson(buildDisk(counted), {"-s", "--map"})["disks"][0];
  EXPECT_EQ(lacking["tracks"][0]["missingRecords"], 38);
  // Records in order that are fewer than they count aren't one regular line.
  EXPECT_NE(inspect(buildDisk(counted), {"-s"})
                .out.find("    track   0: 2 records: 0 0 1 1, 0 0 2 1; 38 more records counted, "
                          "past the end of the file\n"),
            std::string::npos);
  EXPECT_EQ(lacking["map"][1],
            "C   0 |.." + std::string(30, '-') + "+|-" + std::string(32, ' ') + "|");
}

// One cause, told once: a table shifted by bytes deleted inside a track
// gives a handful of findings, not hundreds, and a layout of two heads.
TEST_F(D88infoTest, DamageThatShiftsTheTableIsToldInAFewLines) {
  Bytes disk = buildDisk(sampleSystemDisk());
  const std::size_t inside = getFixed32(disk, kTrackTableField + 4 * 6) + 1000;
  disk.erase(disk.begin() + static_cast<std::ptrdiff_t>(inside),
             disk.begin() + static_cast<std::ptrdiff_t>(inside + 100));
  const Json document = inspectJson(disk);
  const Json& findings = document["findings"];
  EXPECT_LE(findings.size(), 12u) << findings;
  EXPECT_LE(document["disks"][0]["layout"]["heads"], 2);
  // A code comes back only for another cause (a count that differs between
  // records, and fewer records than counted, say).
  std::map<std::string, int> codes;
  for (const Json& finding : findings) {
    EXPECT_LE(++codes[finding["code"].get<std::string>()], 2) << "told again: " << finding;
  }
}

// Rules that each decide one line or one fact.
TEST_F(D88infoTest, SmallRulesEachDecideTheirFact) {
  DiskLayout mixed = sampleSystemDisk();
  findSector(mixed, 30, 2)->density = 0x40;
  EXPECT_EQ(inspectJson(buildDisk(mixed))["disks"][0]["layout"]["encoding"], "mixed");

  // The second disk of a chain cut short by the end of the file.
  Bytes chain = buildChain({sampleSystemDisk(), sampleSystemDisk()});
  chain.resize(chain.size() - 5000);
  const Json cutChain = inspectJson(chain);
  ASSERT_FALSE(cutChain["findings"].empty());
  EXPECT_EQ(cutChain["findings"][0]["code"], "disk-truncated");
  EXPECT_EQ(cutChain["findings"][0]["disk"], 1);

  // A boot sector of 18 bytes holds a label, here another one.
  DiskLayout shortBoot = sampleSystemDisk();
  findSector(shortBoot, 0, 1)->data.resize(18);
  findSector(shortBoot, 0, 1)->data[17] = 'x';
  EXPECT_EQ(inspectJson(buildDisk(shortBoot))["disks"][0]["systemDiskReason"], "label-differs");

  // A size field below 688 followed by more than a header's bytes: the disk
  // takes them, and the chain doesn't go on.
  Bytes small = buildDisk(sampleSystemDisk());
  putFixed32(small, kDiskSizeField, 600);
  EXPECT_EQ(findingCodes(inspectJson(small)), std::vector<std::string>{"size-field-invalid"});

  // A regular track but for one record's status is listed record by record.
  DiskLayout oneStatus = sampleSystemDisk();
  findSector(oneStatus, 40, 3)->status = 0xB0;
  const std::string records = inspect(buildDisk(oneStatus), {"-s"}).out;
  EXPECT_NE(records.find("    track  40: 16 records: 20 0 1 1, 20 0 2 1, 20 0 3 1 (status 0xB0), "
                         "20 0 4 1,"),
            std::string::npos)
      << records;

  // A later record that states another count than the first.
  DiskLayout otherCount = sampleSystemDisk();
  findSector(otherCount, 12, 4)->count = 15;
  const Json otherCountDocument = inspectJson(buildDisk(otherCount));
  EXPECT_EQ(findingCodes(otherCountDocument), std::vector<std::string>{"count-mismatch"});
  EXPECT_EQ(otherCountDocument["findings"][0]["track"], 12);

  // The first of several gaps is the first missing sector.
  DiskLayout gaps = sampleSystemDisk();
  removeSector(gaps, 8, 9);
  removeSector(gaps, 5, 2);
  const Json gapsDocument = inspectJson(buildDisk(gaps));
  const Json& prog = gapsDocument["disks"][0]["outputs"][0];
  ASSERT_EQ(prog["gaps"].size(), 2u);
  EXPECT_EQ(prog["firstMissing"], prog["gaps"][0]);
  EXPECT_EQ(prog["firstMissing"]["track"], 5);

  // A record cut short by the end of the file, by fewer bytes than a header.
  Bytes tail = buildDisk(sampleSystemDisk());
  tail.resize(tail.size() - 10);
  EXPECT_NE(inspect(tail, {"-s"}).out.find("39 1 16 1 (short: 246 B in the file)"),
            std::string::npos);
}

}  // namespace
