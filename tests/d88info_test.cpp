// End-to-end tests of d88info, run as a process on images built for each
// test: its listing, its JSON document, its verdict about each output
// (checked against what d88cut then does), and its command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"

namespace {

using Json = nlohmann::json;

class D88infoTest : public D88cutTest {
 protected:
  // Writes `image` to imagePath and runs d88info on it with `options`
  // before the path; the work directory must hold nothing else afterwards.
  ProcessResult inspect(const Bytes& image, const std::vector<std::string>& options = {}) {
    writeFile(imagePath, image);
    std::vector<std::string> args = options;
    args.push_back(imagePath);
    ProcessResult result = runInfo(args);
    EXPECT_EQ(readFile(imagePath), image) << "the image was changed";
    EXPECT_EQ(workFiles(), std::set<std::string>{"image.d88"}) << "d88info wrote a file";
    return result;
  }
  ProcessResult runInfo(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
    std::vector<std::string> argv = {D88INFO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, work.path(), options);
  }
  Json inspectJson(const Bytes& image, std::vector<std::string> options = {}) {
    options.insert(options.begin(), "--json");
    const ProcessResult result = inspect(image, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return Json::parse(result.out);
  }
};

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
  layout         1 cylinder, 1 head, 1 x 256 bytes, MFM; 1 formatted, 0 unformatted; laid out as 1D
  system disk    no: the boot sector's label differs
    label found  "\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5\xE5"
    label wanted "Ultima IV    Sys "
  crc32          066cd26c
  sha1           933c1ac62bc5bceb51116497e59b91a8992fd87e
  content        0df55818d95f3149d996512631c93c340907c98816a044f06799bb0341283f41 (sha256)
  finding        media-mismatch: the media byte says 2HD, but the tracks are laid out as 1D (1 cylinder, 1 head, 1 x 256 bytes)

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
      for (const Json& gap : output["gaps"]) gapBytes += 256 - gap["bytesPresent"].get<int>();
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

TEST_F(D88infoTest, JsonHoldsTheSameFacts) {
  DiskLayout disk = sampleSystemDisk(true);
  disk.name = "SYS\xFF";  // not UTF-8
  removeSector(disk, 63, 12);
  const Json document = inspectJson(buildDisk(disk), {"--sectors"});

  EXPECT_EQ(document["image"], imagePath);
  EXPECT_EQ(document["diskCount"], 1);
  const Json& entry = document["disks"][0];
  EXPECT_EQ(entry["index"], 0);
  EXPECT_EQ(entry["fileOffset"], 0);
  EXPECT_EQ(entry["headerRead"], true);
  EXPECT_EQ(entry["name"], "SYS\\xFF");  // no Shift_JIS character starts with 0xFF
  EXPECT_EQ(entry["nameBytes"], Json({83, 89, 83, 255}));
  EXPECT_EQ(entry["mediaType"], 0);
  EXPECT_EQ(entry["media"], "2D");
  EXPECT_EQ(entry["sizeField"], buildDisk(disk).size());
  EXPECT_EQ(entry["presentTracks"], 80);
  EXPECT_EQ(entry["systemDisk"], true);

  ASSERT_EQ(entry["outputs"].size(), kOutputs.size());
  for (std::size_t index = 0; index < kOutputs.size(); ++index) {
    const Json& output = entry["outputs"][index];
    EXPECT_EQ(output["name"], kOutputs[index].name);
    EXPECT_EQ(output["length"], kOutputs[index].sectors * 256);
  }
  EXPECT_EQ(entry["outputs"][6]["supplied"], 7 * 256);  // the sectors after the gap too
  EXPECT_EQ(entry["outputs"][6]["firstMissing"], Json({{"track", 63},
                                                       {"c", 31},
                                                       {"h", 1},
                                                       {"r", 12},
                                                       {"n", 1},
                                                       {"state", "missing"},
                                                       {"bytesPresent", 0}}));
  EXPECT_EQ(document["version"], 5);

  ASSERT_EQ(entry["tracks"].size(), 80u);
  const Json& track0 = entry["tracks"][0];
  EXPECT_EQ(track0["track"], 0);
  ASSERT_EQ(track0["sectors"].size(), disk.tracks[0].size());
  for (std::size_t index = 0; index < disk.tracks[0].size(); ++index) {
    const SectorRecord& sector = disk.tracks[0][index];
    EXPECT_EQ(track0["sectors"][index], Json({{"c", sector.c},
                                              {"h", sector.h},
                                              {"r", sector.r},
                                              {"n", sector.n},
                                              {"dataLength", 256},
                                              {"density", 0},
                                              {"deleted", false},
                                              {"status", 0}}));
  }
}

TEST_F(D88infoTest, CommandLineErrorsAndHelp) {
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const std::string usage =
      "Usage: d88info [-s|--sectors] [--json] [--map] [--brief] [--duplicates] [--check] "
      "IMAGE...\n";
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string err;
  } const cases[] = {
      {{}, 2, usage},
      {{"-x", imagePath}, 2, "d88info: unknown option -x\n" + usage},
      {{"--sector", imagePath}, 2, "d88info: unknown option --sector\n" + usage},
      {{work.file("missing.d88")},
       1,
       "d88info: cannot open " + work.file("missing.d88") + ": No such file or directory\n"},
      {{work.path().string()},
       1,
       "d88info: cannot open " + work.path().string() + ": " + std::strerror(kDirectoryOpenErrno) +
           "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.front());
    const ProcessResult result = runInfo(c.args);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }

  const ProcessResult help = runInfo({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const ProcessResult version = runInfo({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "d88info " D88_PROJECT_VERSION "\n");
  EXPECT_EQ(version.err, "");
  if (kFullDevice != nullptr) {
    ProcessOptions full;
    full.output = OutputTo::kFull;
    const ProcessResult lost = runInfo({"--help"}, full);
    EXPECT_EQ(lost.exitStatus, 1);
    EXPECT_EQ(lost.err, "d88info: cannot write to standard output: " +
                            std::string(std::strerror(ENOSPC)) + "\n");
    const ProcessResult listing = runInfo({imagePath}, full);
    EXPECT_EQ(listing.exitStatus, 1);
    EXPECT_EQ(listing.err, "d88info: cannot write to standard output: " +
                               std::string(std::strerror(ENOSPC)) + "\n");
  }
  // "--" ends the options, so a path may start with a dash.
  writeFile(work.file("-s"), buildDisk(sampleSystemDisk()));
  const ProcessResult dashed = runInfo({"--", "-s"});
  EXPECT_EQ(dashed.exitStatus, 0) << dashed.err;
  EXPECT_EQ(dashed.out.rfind("-s: 1 disk\n", 0), 0u) << dashed.out;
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
      // Track 160 holds 26 records of 256 bytes, each with the deleted-data
      // mark; the most common shape is still 8 x 1,024.
      {"vaeg-sgpdemo.d88",
       "HxCFE",
       false,
       {{"cylinders", 81},
        {"heads", 2},
        {"sectorsPerTrack", 8},
        {"sectorBytes", 1024},
        {"encoding", "MFM"},
        {"formattedTracks", 161},
        {"unformattedTracks", 0},
        {"missingTracks", 0},
        {"inferredMedia", "2HD"}},
       {"deleted-data"},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProcessResult result =
        runInfo({"--json", "-s", std::string(D88_IMAGES_DIR) + "/" + c.file});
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
    EXPECT_EQ(listed, recordsAsStored(readFile(std::string(D88_IMAGES_DIR) + "/" + c.file)));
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

// The map marks each record's state at its R, the tracks that are
// unformatted or absent, and the sectors that an output needs and lacks.
TEST_F(D88infoTest, MapShowsEachSectorsState) {
  DiskLayout damaged = sampleSystemDisk();
  findSector(damaged, 6, 5)->r = 17;  // PROG's sector moves out of its run
  findSector(damaged, 10, 3)->status = 0xB0;
  findSector(damaged, 11, 1)->deleted = 0x10;
  damaged.tracks[12].push_back(*findSector(damaged, 12, 5));
  findSector(damaged, 21, 2)->data.resize(100);  // no output needs it
  damaged.tracks.erase(75);
  for (SectorRecord& record : damaged.tracks[76]) {
    record = SectorRecord{0, 0, 0, 0, Bytes(256, 0), std::uint16_t{0}, {}};
  }
  const std::string good(16, '.');
  const std::string pad = " ";  // the widest track holds 17 records
  const std::vector<std::string> rows = {
      "C   3 |....!............|" + good + pad + "|",
      "C   5 |..E............. |d............... |",
      "C   6 |.....2...........|" + good + pad + "|",
      "C  10 |" + good + pad + "|.s.............. |",
      "C  37 |" + good + pad + "|-                |",
      "C  38 |~                |" + good + pad + "|",
  };
  const ProcessResult result = inspect(buildDisk(damaged), {"--map"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  for (const std::string& row : rows) {
    EXPECT_NE(result.out.find("\n  " + row + "\n"), std::string::npos) << row << "\n" << result.out;
  }
  EXPECT_EQ(result.out.find("\x1b["), std::string::npos) << "colour into a file";

  if (!kHaveTerminals) return;
  for (const auto& [noColour, coloured] : {std::pair{"NO_COLOR=", true}, {"NO_COLOR=1", false}}) {
    SCOPED_TRACE(noColour);
    ProcessOptions options;
    options.output = OutputTo::kTerminal;
    options.environment = {noColour};
    const ProcessResult shown = runInfo({"--map", imagePath}, options);
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_EQ(shown.out.find("\x1b[1;31m!\x1b[0m") != std::string::npos, coloured) << shown.out;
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

// --- Collections of images -------------------------------------------------

// The JSON documents of a JSON Lines output, each line parsed on its own.
std::vector<Json> jsonLines(const std::string& out) {
  std::vector<Json> documents;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "a line without its end";
    if (end == std::string::npos) break;
    documents.push_back(Json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  return documents;
}

TEST_F(D88infoTest, ListsEveryImageGivenAndGoesOnPastOneThatCantBeOpened) {
  const std::string second = work.file("second.d88");
  const std::string missing = work.file("missing.d88");
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  writeFile(second, buildChain({DiskLayout{}, DiskLayout{}}));
  const std::string openError = "d88info: cannot open " + missing + ": No such file or directory\n";

  const ProcessResult text = runInfo({imagePath, missing, second});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_EQ(text.err, openError);
  EXPECT_EQ(text.out.rfind(imagePath + ": 1 disk\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\n\n" + second + ": 2 disks\n"), std::string::npos) << text.out;

  const ProcessResult json = runInfo({"--json", imagePath, missing, second});
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_EQ(json.err, openError);
  const std::vector<Json> documents = jsonLines(json.out);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0]["image"], imagePath);
  EXPECT_EQ(documents[0]["disks"].size(), 1u);
  EXPECT_EQ(documents[1]["image"], second);
  EXPECT_EQ(documents[1]["disks"].size(), 2u);

  EXPECT_EQ(runInfo({imagePath, second}).exitStatus, 0);
}

// The forms of a few lines per disk list several images at once: over many
// images each writes what each image's own run writes, in the order the
// images were given, an open error in its place.
TEST_F(D88infoTest, ManyImagesAreListedInTheOrderGiven) {
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    DiskLayout disk = sampleSystemDisk();
    disk.name = "DISK " + std::to_string(i);
    if (i % 3 == 1) removeSector(disk, 6 + i, 5);  // a finding, and an incomplete cut
    Bytes image = i % 5 == 2 ? buildChain({disk, DiskLayout{}}) : buildDisk(disk);
    if (i % 4 == 3) image.push_back(0);  // a finding about the file
    paths.push_back(work.file("disk" + std::to_string(i) + ".d88"));
    if (i != 9) writeFile(paths.back(), image);  // disk9.d88 is missing
  }
  const std::vector<std::vector<std::string>> forms = {
      {"--brief"}, {"--brief", "--json"}, {"--check"}, {"--check", "--json"}};
  for (const std::vector<std::string>& form : forms) {
    std::string out, err;
    for (const std::string& path : paths) {
      std::vector<std::string> one = form;
      one.push_back(path);
      const ProcessResult alone = runInfo(one);
      out += alone.out;
      err += alone.err;
    }
    std::vector<std::string> all = form;
    all.insert(all.end(), paths.begin(), paths.end());
    const ProcessResult together = runInfo(all);
    EXPECT_EQ(together.exitStatus, 1) << form[0];
    EXPECT_EQ(together.out, out) << form[0];
    EXPECT_EQ(together.err, err) << form[0];
  }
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
    const ProcessResult result = runInfo({"--json", std::string(D88_IMAGES_DIR) + "/" + c.file});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Json disk = Json::parse(result.out)["disks"][0];
    EXPECT_EQ(disk["crc32"], c.crc32);
    EXPECT_EQ(disk["sha1"], c.sha1);
  }
}

TEST_F(D88infoTest, BriefFormIsALinePerDisk) {
  DiskLayout damaged = sampleSystemDisk();
  removeSector(damaged, 6, 5);
  findSector(damaged, 10, 3)->status = 0xB0;
  const std::string content =
      inspectJson(buildDisk(sampleSystemDisk()))["disks"][0]["contentSha256"];
  writeFile(imagePath, buildChain({sampleSystemDisk(), damaged, DiskLayout{}}));
  const ProcessResult result = runInfo({"--brief", imagePath});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = {
      imagePath +
          ": disk 0: 2D (0x00), laid out as 2D, 80 formatted tracks, 0 findings, system "
          "disk, cuts completely, content " +
          content + ", name \"SAMPLE SYSTEM\"\n",
      imagePath +
          ": disk 1: 2D (0x00), laid out as 2D, 80 formatted tracks, 1 finding, system "
          "disk, cuts incompletely, content ",
      imagePath +
          ": disk 2: 2D (0x00), 0 formatted tracks, 0 findings, not the system disk, no "
          "content, name \"\"\n",
  };
  for (const std::string& line : lines) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3) << result.out;

  const Json brief = Json::parse(runInfo({"--brief", "--json", "-s", imagePath}).out);
  EXPECT_EQ(brief["disks"][1]["findingCount"], 1);
  EXPECT_EQ(brief["disks"][1]["cutsCompletely"], false);
  EXPECT_EQ(brief["disks"][0]["cutsCompletely"], true);
  EXPECT_FALSE(brief["disks"][0].contains("tracks")) << "the brief document lists no records";
}

TEST_F(D88infoTest, DuplicatesAreGroupedByContent) {
  DiskLayout renamed = sampleSystemDisk(true);
  renamed.name = "COPY";
  DiskLayout other;
  other.name = "OTHER";
  other.tracks[0] = {SectorRecord{0, 0, 1, 1, Bytes(256, 0xE5), {}, {}}};
  const std::string content =
      inspectJson(buildDisk(sampleSystemDisk()))["disks"][0]["contentSha256"];
  const std::string copy = work.file("copy.d77");
  const std::string chain = work.file("chain.d88");
  writeFile(copy, buildDisk(renamed));
  writeFile(chain, buildChain({other, other, sampleSystemDisk()}));

  const ProcessResult text = runInfo({"--duplicates", imagePath, copy, chain});
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_EQ(text.out.rfind("3 disks hold the content " + content + ":\n  " + imagePath +
                               ": disk 0, name \"SAMPLE SYSTEM\"\n  " + copy +
                               ": disk 0, name \"COPY\"\n  " + chain +
                               ": disk 2, name \"SAMPLE SYSTEM\"\n2 disks hold the content ",
                           0),
            0u)
      << text.out;

  const ProcessResult json = runInfo({"--duplicates", "--json", imagePath, copy, chain});
  const std::vector<Json> documents = jsonLines(json.out);
  ASSERT_EQ(documents.size(), 1u);
  const Json& groups = documents[0]["duplicates"];
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]["contentSha256"], content);
  EXPECT_EQ(groups[0]["disks"].size(), 3u);
  EXPECT_EQ(
      groups[1]["disks"][0],
      (Json{
          {"image", chain}, {"disk", 0}, {"name", "OTHER"}, {"nameBytes", {79, 84, 72, 69, 82}}}));

  EXPECT_EQ(runInfo({"--duplicates", imagePath}).out,
            "no two of the 1 disks hold the same content\n");
}

TEST_F(D88infoTest, CheckListsOnlyFindingsAndSaysSoInItsStatus) {
  const std::string clean = work.file("clean.d88");
  const std::string stray = work.file("stray.d88");
  const std::string missing = work.file("missing.d88");
  DiskLayout crc = sampleSystemDisk();
  findSector(crc, 10, 3)->status = 0xB0;
  writeFile(imagePath, buildDisk(crc));
  writeFile(clean, buildDisk(sampleSystemDisk()));
  Bytes strayBytes = buildDisk(sampleSystemDisk());
  strayBytes.push_back(0);
  writeFile(stray, strayBytes);

  const ProcessResult quiet = runInfo({"--check", clean, clean});
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");

  const ProcessResult found = runInfo({"--check", clean, imagePath, stray});
  EXPECT_EQ(found.exitStatus, 3);
  EXPECT_EQ(found.out,
            imagePath +
                ": disk 0: crc-error: track 10: 1 record has a CRC-error status (0xA0 or "
                "0xB0)\n" +
                stray +
                ": trailing-bytes: 1 byte after the last disk, from offset 348848, is no disk\n")
      << found.out;
  const ProcessResult json = runInfo({"--check", "--json", clean, imagePath, stray});
  EXPECT_EQ(json.exitStatus, 3);
  const std::vector<Json> lines = jsonLines(json.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["image"], imagePath);
  EXPECT_EQ(lines[0]["code"], "crc-error");
  EXPECT_EQ(lines[0]["disk"], 0);
  EXPECT_EQ(lines[1]["code"], "trailing-bytes");

  // An image that can't be opened outweighs a finding.
  EXPECT_EQ(runInfo({"--check", imagePath, missing}).exitStatus, 1);
}

// A reader that goes away early (`| true`, `| head -1`) makes a write error
// like any other, not a death by SIGPIPE.
TEST_F(D88infoTest, ReaderThatGoesAwayIsAWriteError) {
  if (!kHaveSignals) GTEST_SKIP() << "no pipes with a reader that goes away";
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const std::string lost =
      "d88info: cannot write to standard output: " + std::string(std::strerror(EPIPE)) + "\n";
  // Four listings with records and maps: far more than the pipe holds.
  const std::vector<std::string> large = {"-s",      "--map",   imagePath,
                                          imagePath, imagePath, imagePath};
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int readBytes;
    std::string read;
    std::string err;  // the status is 1 exactly when there is one
  };
  const Case cases[] = {
      {"| true", {imagePath}, 0, "", lost},
      {"--json | true", {"--json", imagePath}, 0, "", lost},
      {"--help | true", {"--help"}, 0, "", lost},
      {"--duplicates | true", {"--duplicates", imagePath, imagePath}, 0, "", lost},
      // The one line went into the pipe before the reader left.
      {"--brief | head -1", {"--brief", imagePath}, kFirstLine, "", ""},
      {"| head -1", large, kFirstLine, imagePath + ": 1 disk\n", lost},
      {"reader that leaves after 100 bytes", {"--json", "-s", imagePath}, 100, "", lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProcessOptions options;
    options.output = OutputTo::kPipe;
    options.pipeReadBytes = c.readBytes;
    const ProcessResult result = runInfo(c.args, options);
    EXPECT_EQ(result.signal, 0) << "killed";
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
    if (!c.read.empty()) {
      EXPECT_EQ(result.out, c.read);
    }
    if (c.readBytes == 100) {
      EXPECT_EQ(result.out.size(), 100u);
    }
  }
}

// Paths and names are shown with control bytes, bytes that aren't UTF-8 and
// the backslash escaped, in every text form, so that a crafted file or disk
// name can't drive the terminal and no two names read alike; in JSON a path
// that isn't UTF-8 is written with the same escapes.
TEST_F(D88infoTest, PathsAndNamesAreShownEscaped) {
  if (!kPathsAreBytes) GTEST_SKIP() << "paths are UTF-16";
  const std::string hostile = "a\x1B[2J\x1B]0;OWNED\x07.d88";
  const std::string hostileShown = "a\\x1B[2J\\x1B]0;OWNED\\x07.d88";
  const std::string first = "b\xFF\xFE.d88";
  const std::string second = "b\xFD\xFC.d88";
  const std::string spelled = "b\\xFF\\xFE.d88";  // the escape's own characters
  // Two disks whose names differ only in that one holds ESC and the other
  // the text of its escape; a byte past the disks makes a finding.
  DiskLayout escape = sampleSystemDisk();
  escape.name = "N\x1B";
  DiskLayout text = sampleSystemDisk();
  text.name = "N\\x1B";
  Bytes image = buildChain({escape, text});
  image.push_back(0);
  for (const std::string& path : {hostile, first, second, spelled})
    writeFile(work.file(path), image);

  const ProcessResult listing = runInfo({hostile});
  EXPECT_EQ(listing.out.rfind(hostileShown + ": 2 disks\n", 0), 0u) << listing.out;
  EXPECT_NE(listing.out.find("  name           \"N\\x1B\"\n"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("  name           \"N\\\\x1B\"\n"), std::string::npos) << listing.out;

  const ProcessResult brief = runInfo({"--brief", first, second, spelled});
  const std::vector<std::string> shown = {"b\\xFF\\xFE.d88", "b\\xFD\\xFC.d88",
                                          "b\\\\xFF\\\\xFE.d88"};
  for (const std::string& path : shown) {
    EXPECT_NE(brief.out.find(path + ": disk 0: "), std::string::npos) << path << brief.out;
    EXPECT_NE(brief.out.find(path + ": trailing-bytes: "), std::string::npos) << path;
  }
  EXPECT_NE(brief.out.find(", name \"N\\x1B\"\n"), std::string::npos) << brief.out;
  EXPECT_NE(brief.out.find(", name \"N\\\\x1B\"\n"), std::string::npos) << brief.out;

  const ProcessResult check = runInfo({"--check", hostile});
  EXPECT_EQ(check.out.rfind(hostileShown + ": trailing-bytes: ", 0), 0u) << check.out;

  const ProcessResult duplicates = runInfo({"--duplicates", hostile, first});
  EXPECT_NE(duplicates.out.find("  " + hostileShown + ": disk 0, name \"N\\x1B\"\n"),
            std::string::npos)
      << duplicates.out;
  EXPECT_NE(duplicates.out.find("  b\\xFF\\xFE.d88: disk 1, name \"N\\\\x1B\"\n"),
            std::string::npos)
      << duplicates.out;

  const ProcessResult missing = runInfo({"c\x1B[2J.d88"});
  EXPECT_EQ(missing.err,
            "d88info: cannot open c\\x1B[2J.d88: " + std::string(std::strerror(ENOENT)) + "\n");

  // JSON escapes what it must in a UTF-8 path, and gets the others escaped.
  const std::vector<Json> documents = jsonLines(runInfo({"--json", hostile, first, second}).out);
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[0]["image"], hostile);
  EXPECT_EQ(documents[1]["image"], "b\\xFF\\xFE.d88");
  EXPECT_EQ(documents[2]["image"], "b\\xFD\\xFC.d88");
  const std::vector<Json> findings = jsonLines(runInfo({"--check", "--json", first}).out);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0]["image"], "b\\xFF\\xFE.d88");
  const Json groups = Json::parse(runInfo({"--duplicates", "--json", first}).out)["duplicates"];
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["disks"][1]["image"], "b\\xFF\\xFE.d88");
  EXPECT_EQ(groups[0]["disks"][0]["name"], "N\\x1B");
  EXPECT_EQ(groups[0]["disks"][0]["nameBytes"], Json({78, 27}));
  EXPECT_EQ(groups[0]["disks"][1]["name"], "N\\\\x1B");
  EXPECT_EQ(groups[0]["disks"][1]["nameBytes"], Json({78, 92, 120, 49, 66}));
}

// Both commands read a block device at its real size and refuse a character
// device, which has no size to go by (/dev/zero never ends).
TEST_F(D88infoTest, BothCommandsTreatDevicesAlike) {
  if (!kPathsAreBytes) GTEST_SKIP() << "no device files";
  for (const std::string device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    const ProcessResult info = runInfo({device});
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, "d88info: cannot open " + device + ": not a regular file\n");
    const ProcessResult cut = run({device});
    EXPECT_EQ(cut.exitStatus, 1);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, kOpenError + "cannot open " + device + ": not a regular file\n");
  }
  EXPECT_TRUE(workFiles().empty());

  // A loop device holding the sample image, where the machine lets us make
  // one; it holds the image's whole 512-byte blocks.
  const Bytes image = buildDisk(sampleSystemDisk());
  const std::string backing = work.file("backing.img");
  writeFile(backing, image);
  const ProcessResult attached = runProcess(
      {"/bin/sh", "-c", "losetup --find --show --read-only backing.img 2>/dev/null"}, work.path());
  if (attached.exitStatus != 0 || attached.out.empty()) {
    GTEST_SKIP() << "no loop device can be made here";
  }
  const std::string device = attached.out.substr(0, attached.out.find('\n'));
  struct Detach {
    std::string device;
    std::filesystem::path dir;
    ~Detach() { runProcess({"/bin/sh", "-c", "losetup -d " + device}, dir); }
  } detach{device, work.path()};
  const Bytes held(image.begin(),
                   image.begin() + static_cast<std::ptrdiff_t>(image.size() / 512 * 512));
  writeFile(imagePath, held);

  Json fromDevice = Json::parse(runInfo({"--json", device}).out);
  const Json fromFile = Json::parse(runInfo({"--json", imagePath}).out);
  EXPECT_EQ(fromDevice["image"], device);
  fromDevice["image"] = fromFile["image"];
  EXPECT_EQ(fromDevice, fromFile);
  EXPECT_EQ(fromDevice["disks"][0]["systemDisk"], true);
  EXPECT_EQ(fromDevice["disks"][0]["cutsCompletely"], true);

  const ProcessResult cut = run({device});
  EXPECT_EQ(cut.exitStatus, 0) << cut.err;
  EXPECT_EQ(cut.out, recognitionAndProgress());
  expectOutputs();
}

}  // namespace

// --- Images as their writers meant them ------------------------------------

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

std::vector<std::string> findingCodes(const Json& document) {
  std::vector<std::string> codes;
  for (const Json& finding : document["findings"]) codes.push_back(finding["code"]);
  return codes;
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

// A file that holds no D88 disk gets one finding that says what it looks
// like, in every form, and no disk listing.
TEST_F(D88infoTest, FileThatIsNoImageIsSaidToBeNone) {
  // An ImageDisk image's signature, and bytes that happen to make a track
  // of it walk to a record: bytes 28..31 (the size field) say 0x7FFFFF00,
  // more than the file; bytes 32..35 (track 0) point at 1000, where 0x3C3C
  // is a count that isn't 0. (An archive's members are read instead: see
  // archive_tools_test.)
  Bytes imd = {'I', 'M', 'D', ' ', '1', '.', '1', '8', ':', ' '};
  imd.resize(5000, 0x3C);
  putFixed32(imd, kDiskSizeField, 0x7FFFFF00u);
  putFixed32(imd, kTrackTableField, 1000);
  Bytes elf = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  elf.resize(20000, 0);
  Bytes text;
  for (int line = 0; line < 100; ++line) {
    const std::string words = "just some words on a line\n";
    text.insert(text.end(), words.begin(), words.end());
  }
  Bytes cut = buildDisk(sampleSystemDisk());
  cut.resize(100);
  const struct {
    const char* label;
    Bytes image;
    std::string why;
    Json looksLike;
  } cases[] = {
      {"empty", {}, "it is empty", nullptr},
      {"cut to 100 bytes", cut, "its 100 bytes are too few for a disk header", nullptr},
      {"an ImageDisk image", imd, "it looks like an ImageDisk image (IMD)",
       "an ImageDisk image (IMD)"},
      {"an ELF program", elf, "it looks like an ELF program", "an ELF program"},
      {"a text file", text, "it looks like a text file", "a text file"},
      {"a raw 2D sector image", Bytes(327680, 0xE5),
       "it looks like a raw sector image of a 2D disk", "a raw sector image of a 2D disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Json document = inspectJson(c.image);
    EXPECT_EQ(document["diskCount"], 0);
    EXPECT_TRUE(document["disks"].empty());
    EXPECT_EQ(document["findings"], Json::array({{{"code", "not-an-image"},
                                                  {"message", "not a D88 image: " + c.why},
                                                  {"looksLike", c.looksLike}}}));
    const std::string line = imagePath + ": not a D88 image: " + c.why + "\n";
    EXPECT_EQ(inspect(c.image).out, line);
    EXPECT_EQ(inspect(c.image, {"--brief"}).out, line);
    const ProcessResult check = inspect(c.image, {"--check"});
    EXPECT_EQ(check.exitStatus, 3);
    EXPECT_EQ(check.out, imagePath + ": not-an-image: not a D88 image: " + c.why + "\n");
  }
  // An image whose name happens to start like a program is still an image.
  DiskLayout named = sampleSystemDisk();
  named.name = "MZ-2500 SYSTEM";
  EXPECT_EQ(inspectJson(buildDisk(named))["diskCount"], 1);
}

// Words that say what is there, and escapes that can't be misread.
TEST_F(D88infoTest, WordsSayExactlyWhatIsThere) {
  DiskLayout twoHd;
  twoHd.media = 0x20;
  twoHd.tracks[0] = {SectorRecord{0, 0, 1, 3, Bytes(1024, 0), {}, {}}};
  DiskLayout oddName = sampleSystemDisk();
  oddName.name = std::string("A\x18") + "0Z\\";
  DiskLayout fullName = sampleSystemDisk();
  fullName.name = "SEVENTEEN BYTES!";  // 16 bytes, and a 17th with no zero after it:
  Bytes chain = buildChain({twoHd, oddName, fullName});
  chain[buildDisk(twoHd).size() + buildDisk(oddName).size() + 16] = '?';
  const ProcessResult result = inspect(chain);
  for (const std::string& line : {
           std::string("  system disk    no: track 0 has no 256-byte sector C 0 H 0 R 1 N 1 "
                       "(its R 1 has N 3)\n"),
           std::string("  layout         1 cylinder, 1 head, 1 x 1024 bytes, MFM; 1 formatted, "
                       "0 unformatted; laid out as 1D\n"),
           std::string("  name           \"A\\x18\\x30Z\\\\\"\n"),
           std::string("  name           \"SEVENTEEN BYTES!?\"\n"),
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
  }
}

// Each cell shows the worst of its record's states, and a status of 0x10
// (a deleted sector read cleanly) is no bad status.
TEST_F(D88infoTest, MapShowsTheWorstStateOfEachRecord) {
  DiskLayout disk = sampleSystemDisk();
  SectorRecord copy = *findSector(disk, 20, 3);
  copy.status = 0xB0;
  disk.tracks[20].push_back(copy);  // a duplicate with a CRC error
  findSector(disk, 20, 5)->status = 0x10;
  findSector(disk, 20, 5)->deleted = 0x10;
  disk.tracks.erase(79);  // the last present track is on head 0
  const Json document = inspectJson(buildDisk(disk), {"--map"});
  const Json& rows = document["disks"][0]["map"];
  EXPECT_EQ(rows[11], "C  10 |...E.d...........|" + std::string(16, '.') + " |");
  EXPECT_EQ(rows.size(), 41u);  // the legend and 40 cylinders
  EXPECT_EQ(rows[40], "C  39 |" + std::string(16, '.') + " |-                |");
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

// --check over several images: a finding in an earlier image decides the
// status, also when the later ones are clean.
TEST_F(D88infoTest, CheckStatusComesFromAnyImage) {
  DiskLayout crc = sampleSystemDisk();
  findSector(crc, 10, 3)->status = 0xB0;
  const std::string clean = work.file("clean.d88");
  writeFile(imagePath, buildDisk(crc));
  writeFile(clean, buildDisk(sampleSystemDisk()));
  EXPECT_EQ(runInfo({"--check", imagePath, clean, clean}).exitStatus, 3);
}

// An image that another program changes while it is read is listed with
// the finding file-changed: here the fault shim appends a byte to it at the
// first read.
TEST_F(D88infoTest, ImageChangedWhileReadIsSaidToBe) {
#ifndef SIGNAL_SHIM_PATH
  GTEST_SKIP() << "no fault shim on this system";
#else
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  ProcessOptions options;
  options.environment = {std::string("LD_PRELOAD=") + SIGNAL_SHIM_PATH,
                         "ASAN_OPTIONS=" + std::string(sanitizerOptions ? sanitizerOptions : "") +
                             ":verify_asan_link_order=0",
                         "D88_SHIM_GROW_AT_PREAD=" + imagePath};
  const ProcessResult changed = runInfo({"--json", imagePath}, options);
  // Read as it was when opened, but no longer what the file holds.
  EXPECT_EQ(findingCodes(Json::parse(changed.out)), std::vector<std::string>{"file-changed"});
  const ProcessResult check = runInfo({"--check", imagePath});
  EXPECT_EQ(check.out, imagePath +
                           ": trailing-bytes: 1 byte after the last disk, from offset "
                           "348848, is no disk\n")
      << "unchanged since";
#endif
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
