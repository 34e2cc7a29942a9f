// End-to-end tests of d88info, run as a process on images built for each
// test: its listing, its JSON document, its verdict about each output
// (checked against what d88cut then does), and its command line.

#include <gtest/gtest.h>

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
  file offset  0
  name         "SAMPLE SYSTEM"
  media type   2D (0x00)
  size field   348848
  tracks       80 present
  system disk  yes
  output   supplied         first sector not supplied
  PROG     45056 of 45056
  DRIVER    1536 of  1536
  MUS00     1280 of  1280
  MUS01     2048 of  2048
  MUS02     2048 of  2048
  MUS03     2048 of  2048
  MUS04     2048 of  2048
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
  EXPECT_EQ(result.out, imagePath + R"(: 2 disks

disk 0
  file offset  0
  name         "DATA\x82\xA0\x5C\x22"
  media type   2HD (0x20)
  size field   )" + std::to_string(first.size()) +
                            R"(
  tracks       1 present
  system disk  no

disk 1
  file offset  )" + std::to_string(first.size()) +
                            R"(
  name         "ODD"
  media type   0x50
  size field   688
  tracks       0 present
  system disk  no
)");
}

// Damage to the sample disk, and what d88info must say about it.
struct DamageCase {
  const char* label;
  void (*damage)(DiskLayout&);
  const char* verdictLine;  // the output's line of the listing
};

const DamageCase kDamageCases[] = {
    {"PROG sector missing", [](DiskLayout& disk) { removeSector(disk, 6, 5); },
     "  PROG      9216 of 45056   track 6 C 3 H 0 R 5 N 1, missing"},
    {"DRIVER sector short", [](DiskLayout& disk) { findSector(disk, 51, 12)->data.resize(100); },
     "  DRIVER     512 of  1536   track 51 C 25 H 1 R 12 N 1, short: 100 of 256 bytes"},
    {"MUS01 and MUS02's track missing", [](DiskLayout& disk) { disk.tracks.erase(62); },
     "  MUS01        0 of  2048   track 62 C 31 H 0 R 1 N 1, missing"},
    {"PROG's run crosses into a missing track", [](DiskLayout& disk) { disk.tracks.erase(5); },
     "  PROG      4096 of 45056   track 5 C 2 H 1 R 1 N 1, missing"},
};

TEST_F(D88infoTest, NamesTheFirstSectorThatAnOutputLacks) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.label);
    DiskLayout disk = sampleSystemDisk(true);
    c.damage(disk);
    const ProcessResult result = inspect(buildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find(std::string(c.verdictLine) + "\n"), std::string::npos) << result.out;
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
      if (supplied < length) {
        expectedWarnings += name + ": only " + std::to_string(supplied) + " of " +
                            std::to_string(length) + " bytes could be read; the rest is zero\n";
      }
      // What d88cut wrote past the supplied bytes is zeros, and before them
      // is not all zeros.
      const Bytes written = readFile(work.file(name));
      ASSERT_EQ(written.size(), static_cast<std::size_t>(length));
      EXPECT_TRUE(std::all_of(written.begin() + supplied, written.end(),
                              [](std::uint8_t byte) { return byte == 0; }));
      if (supplied > 0) {
        EXPECT_NE(written[static_cast<std::size_t>(supplied) - 1], 0);
      }
      std::filesystem::remove(work.file(name));
    }
    EXPECT_EQ(cutResult.err, expectedWarnings);
    EXPECT_EQ(cutResult.exitStatus, expectedWarnings.empty() ? 0 : 1);
  }
}

TEST_F(D88infoTest, ListsSectorIdentifiersInFileOrder) {
  DiskLayout disk = sampleSystemDisk(true);
  disk.tracks[7].push_back(disk.tracks[7].front());  // a duplicate identifier
  disk.tracks[79].clear();  // present: its offset is the disk's end, where no record is
  const ProcessResult result = inspect(buildDisk(disk), {"-s"});
  EXPECT_EQ(result.exitStatus, 0);

  for (const int track : {0, 7, 63, 79}) {
    SCOPED_TRACE(track);
    std::string line =
        "    track " + std::string(track < 10 ? "  " : " ") + std::to_string(track) + ":";
    if (disk.tracks[track].empty()) line += " none";
    const char* separator = " ";
    for (const SectorRecord& sector : disk.tracks[track]) {
      line += separator + std::to_string(sector.c) + " " + std::to_string(sector.h) + " " +
              std::to_string(sector.r) + " " + std::to_string(sector.n);
      separator = ", ";
    }
    EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << line;
  }
  EXPECT_EQ(result.out.find("track  80:"), std::string::npos) << "an absent track was listed";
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
  EXPECT_EQ(entry["name"], "SYS\xEF\xBF\xBD");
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
  EXPECT_EQ(entry["outputs"][6]["supplied"], 3 * 256);
  EXPECT_EQ(entry["outputs"][6]["firstMissing"],
            Json({{"track", 63}, {"c", 31}, {"h", 1}, {"r", 12}, {"n", 1}, {"bytesPresent", 0}}));

  ASSERT_EQ(entry["tracks"].size(), 80u);
  const Json& track0 = entry["tracks"][0];
  EXPECT_EQ(track0["track"], 0);
  ASSERT_EQ(track0["sectors"].size(), disk.tracks[0].size());
  for (std::size_t index = 0; index < disk.tracks[0].size(); ++index) {
    const SectorRecord& sector = disk.tracks[0][index];
    EXPECT_EQ(track0["sectors"][index],
              Json({{"c", sector.c}, {"h", sector.h}, {"r", sector.r}, {"n", sector.n}}));
  }
}

TEST_F(D88infoTest, CommandLineErrorsAndHelp) {
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const std::string usage = "Usage: d88info [-s|--sectors] [--json] IMAGE\n";
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string err;
  } const cases[] = {
      {{}, 2, usage},
      {{imagePath, imagePath}, 2, usage},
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
  EXPECT_EQ(help.err, "");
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

}  // namespace
