// End-to-end tests of d88info, run as a process on images built for each
// test: its output forms (the listing, JSON, the map, the brief form, the
// duplicates and the check) and how each shows paths and names.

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
  // A disk of the boot sector alone lacks every output whole: each run of
  // missing sectors on a track is one gap of its count.
  DiskLayout bootOnly = sampleSystemDisk();
  for (auto track = bootOnly.tracks.begin(); track != bootOnly.tracks.end();) {
    track = track->first == 0 ? std::next(track) : bootOnly.tracks.erase(track);
  }
  const Json bootOnlyDocument = inspectJson(buildDisk(bootOnly));
  const Json& prog = bootOnlyDocument["disks"][0]["outputs"][0];
  ASSERT_EQ(prog["gaps"].size(), 11u);  // tracks 4 to 14, 16 sectors each
  EXPECT_EQ(prog["gaps"][0]["count"], 16);
  EXPECT_EQ(prog["gaps"][10]["track"], 14);
  EXPECT_EQ(entry["outputs"][6]["firstMissing"], Json({{"track", 63},
                                                       {"c", 31},
                                                       {"h", 1},
                                                       {"r", 12},
                                                       {"n", 1},
                                                       {"state", "missing"},
                                                       {"bytesPresent", 0},
                                                       {"count", 1}}));
  EXPECT_EQ(document["version"], 7);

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
  EXPECT_EQ(groups[1]["disks"][0], (Json{{"image", chain},
                                         {"disk", 0},
                                         {"format", "d88"},
                                         {"name", "OTHER"},
                                         {"nameBytes", {79, 84, 72, 69, 82}}}));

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
  // A path that isn't UTF-8 also gives its bytes, which tell it from a path
  // that spells its escapes; a UTF-8 one doesn't need them.
  EXPECT_EQ(documents[1]["imageBytes"], Json({98, 255, 254, 46, 100, 56, 56}));
  EXPECT_FALSE(documents[0].contains("imageBytes"));
  const Json spelledDocument = Json::parse(runInfo({"--json", spelled}).out);
  EXPECT_EQ(spelledDocument["image"], documents[1]["image"]);
  EXPECT_FALSE(spelledDocument.contains("imageBytes"));
  const std::vector<Json> findings = jsonLines(runInfo({"--check", "--json", first}).out);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0]["image"], "b\\xFF\\xFE.d88");
  EXPECT_EQ(findings[0]["imageBytes"], documents[1]["imageBytes"]);
  const Json groups = Json::parse(runInfo({"--duplicates", "--json", first}).out)["duplicates"];
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["disks"][1]["image"], "b\\xFF\\xFE.d88");
  EXPECT_EQ(groups[0]["disks"][0]["name"], "N\\x1B");
  EXPECT_EQ(groups[0]["disks"][0]["nameBytes"], Json({78, 27}));
  EXPECT_EQ(groups[0]["disks"][1]["name"], "N\\\\x1B");
  EXPECT_EQ(groups[0]["disks"][1]["nameBytes"], Json({78, 92, 120, 49, 66}));
}

// Tracks that all start where an earlier one does are one entry of the
// records listing, in the text and in JSON, so that a table whose entries
// all point at one place lists in a few lines.
TEST_F(D88infoTest, TracksThatShareOneStartAreListedOnce) {
  DiskLayout disk;
  disk.tracks[0] = {SectorRecord{0, 0, 1, 1, Bytes(256, 0x11), {}, {}}};
  Bytes image = buildDisk(disk);
  const std::uint32_t start = getFixed32(image, kTrackTableField);
  for (int track = 1; track < 164; ++track) putFixed32(image, kTrackTableField + 4 * track, start);
  const ProcessResult text = inspect(image, {"-s"});
  EXPECT_NE(
      text.out.find("    track   0: 1 x 256 B, C 0 H 0, R 1-1 in order, MFM\n"
                    "    tracks   1 to 163 (163): the records of track 0 (the same offset)\n"),
      std::string::npos)
      << text.out;
  const Json tracks = inspectJson(image, {"-s"})["disks"][0]["tracks"];
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[1]["track"], 1);
  EXPECT_EQ(tracks[1]["lastTrack"], 163);
  EXPECT_EQ(tracks[1]["sameAs"], 0);
  EXPECT_FALSE(tracks[0].contains("lastTrack"));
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
      {"a raw sector image of no known geometry", msxDosImage(737280 + 512, BpbFields{}),
       "it looks like a raw sector image of 737792 bytes", "a raw sector image of 737792 bytes"},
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
           std::string("  layout         a boot track only (track 0), 1 x 1024 bytes, MFM; 1 "
                       "formatted, 0 unformatted; too few tracks to tell the media\n"),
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

}  // namespace
