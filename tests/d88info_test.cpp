// End-to-end tests of d88info, run as a process on images built for each
// test: its listing, its JSON document, its verdict about each output
// (checked against what d88cut then does), and its command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/d88cut_harness.h"
#include "tests/process.h"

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
  content        bfd9b80fe33790482aacff2914bf2bdc1f52ca86e7ab04839cb243fae79ae48d (sha256)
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
  // The name is Shift_JIS: 0x82 0xA0 is "\u3042"; the double quote is escaped.
  EXPECT_EQ(result.out, imagePath + R"(: 2 disks

disk 0
  file offset    0
  name           "DATA)" + std::string("\xE3\x81\x82") +
                            R"(\x5C\x22"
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
  content        f78829b43beb20853220790180f041ff4763b8fe03b5a2b6c2fddacf62a23bdf (sha256)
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

TEST_F(D88infoTest, ListsSectorIdentifiersInFileOrder) {
  DiskLayout disk = sampleSystemDisk(true);
  disk.tracks[7].push_back(disk.tracks[7].front());  // a duplicate identifier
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
  // A track of R 1..16 in order is one line.
  DiskLayout ordered = sampleSystemDisk();
  const ProcessResult regular = inspect(buildDisk(ordered), {"-s"});
  EXPECT_NE(regular.out.find("    track   5: 16 x 256 B, C 2 H 1, R 1-16 in order, MFM\n"),
            std::string::npos)
      << regular.out;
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
  EXPECT_EQ(document["version"], 3);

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
    EXPECT_EQ(listing.err,
              "d88info: cannot write the listing: " + std::string(std::strerror(ENOSPC)) + "\n");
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
  EXPECT_EQ(groups[1]["disks"][0], (Json{{"image", chain}, {"disk", 0}, {"name", "OTHER"}}));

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

}  // namespace
