// d88info --compare A B end to end: disks built by the tests' builder, each
// changed in one way (a header byte, a status, the order of two records,
// one sector's data, a record gone), give that kind of difference and no
// other, in text and JSON, and the exit status cmp gives; and --duplicates
// --near K, which groups the disks whose records differ in K at most.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88_builder.h"
#include "d88info_harness.h"

namespace {

// Two tracks of four 256-byte records, R 1..4; track 1 is C 0 H 1.
DiskLayout twoTracks() {
  DiskLayout disk;
  disk.name = "COMPARED";
  for (const int track : {0, 1}) {
    for (std::uint8_t r = 1; r <= 4; ++r) {
      SectorRecord record;
      record.c = 0;
      record.h = static_cast<std::uint8_t>(track);
      record.r = r;
      record.data = Bytes(256, static_cast<std::uint8_t>(track * 16 + r));
      disk.tracks[track].push_back(record);
    }
  }
  return disk;
}

class Compare : public D88infoTest {
 protected:
  ProcessResult compare(const Bytes& a, const Bytes& b, bool json = false) {
    writeFile(work.file("a.d88"), a);
    writeFile(work.file("b.d88"), b);
    std::vector<std::string> args = {"--compare", "a.d88", "b.d88"};
    if (json) args.insert(args.begin(), "--json");
    return runInfo(args);
  }
};

TEST_F(Compare, EachKindOfChangeIsSaidAsItsKind) {
  struct Case {
    const char* name;
    void (*change)(DiskLayout& disk);
    int exitStatus;
    const char* line;    // the pair's first line
    const char* detail;  // a line after it, or ""
    std::vector<std::string> kinds;
  };
  const Case cases[] = {
      {"nothing", [](DiskLayout&) {}, 0, "a.d88 disk 0 and b.d88 disk 0: the same", "", {}},
      {"the name",
       [](DiskLayout& disk) { disk.name = "COMPARED 2"; },
       0,
       "a.d88 disk 0 and b.d88 disk 0: the same records; the header differs: name \"COMPARED\" / "
       "\"COMPARED 2\"",
       "",
       {"header"}},
      {"a status",
       [](DiskLayout& disk) { disk.tracks[1][2].status = 0xB0; },
       1,
       "a.d88 disk 0 and b.d88 disk 0: differ in statuses and marks",
       "  track 1, C 0 H 1 R 3 N 1: status 0x00 / 0xB0",
       {"marks"}},
      {"a deleted mark",
       [](DiskLayout& disk) { disk.tracks[0][0].deleted = 0x10; },
       1,
       "a.d88 disk 0 and b.d88 disk 0: differ in statuses and marks",
       "  track 0, C 0 H 0 R 1 N 1: deleted mark 0x00 / 0x10",
       {"marks"}},
      {"the order of two records",
       [](DiskLayout& disk) { std::swap(disk.tracks[0][1], disk.tracks[0][2]); },
       1,
       "a.d88 disk 0 and b.d88 disk 0: differ in the order of records",
       "  track 0: the records come in another order",
       {"order"}},
      {"one sector's data",
       [](DiskLayout& disk) {
         disk.tracks[1][3].data[7] ^= 0xFF;
         disk.tracks[1][3].data[8] ^= 0xFF;
       },
       1,
       "a.d88 disk 0 and b.d88 disk 0: differ in data",
       "  track 1, C 0 H 1 R 4 N 1: 2 bytes of data differ",
       {"data"}},
      {"a record gone",
       [](DiskLayout& disk) { disk.tracks[1].pop_back(); },
       1,
       // The size field, which the builder makes true, says the disk is shorter.
       "a.d88 disk 0 and b.d88 disk 0: differ in the header; records one holds and the other "
       "lacks",
       "  track 1, C 0 H 1 R 4 N 1: only in a.d88",
       {"header", "records"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskLayout changed = twoTracks();
    c.change(changed);
    const ProcessResult result = compare(buildDisk(twoTracks()), buildDisk(changed));
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.line);
    if (*c.detail != '\0') {
      EXPECT_NE(result.out.find("\n" + std::string(c.detail) + "\n"), std::string::npos)
          << result.out;
    }
    const Json document =
        Json::parse(compare(buildDisk(twoTracks()), buildDisk(changed), true).out);
    EXPECT_EQ(document["sameRecords"], c.exitStatus == 0);
    EXPECT_EQ(document["pairs"][0]["differences"], Json(c.kinds));
  }
}

// Disks pair by content first: a chain whose disks come in another order
// pairs each with its copy, and a disk with no partner is said to be so.
TEST_F(Compare, DisksPairByContentThenByPlace) {
  DiskLayout other = twoTracks();
  other.tracks[0][0].data[0] ^= 0x01;
  DiskLayout third = twoTracks();
  third.tracks.erase(1);
  const ProcessResult result =
      compare(buildChain({twoTracks(), other, third}), buildChain({other, twoTracks()}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "a.d88 disk 0 and b.d88 disk 1: the same\n"
            "a.d88 disk 1 and b.d88 disk 0: the same\n"
            "a.d88 disk 2: no disk of b.d88 to pair with\n"
            "a.d88 and b.d88: differ; 2 pairs of disks, 2 the same, 0 differing; 1 unpaired\n");
}

// Copies that differ in a few records (saved-game data) group together,
// and a disk that differs everywhere doesn't; with K below their
// difference, none do.
TEST_F(Compare, NearDuplicatesGroupDisksThatDifferInFewRecords) {
  DiskLayout saved = twoTracks();
  saved.tracks[0][1].data[3] ^= 0x01;
  saved.tracks[1][2].data[0] ^= 0x80;
  DiskLayout other = twoTracks();
  for (auto& [track, records] : other.tracks) {
    for (SectorRecord& record : records) record.data[0] ^= 0x40;
  }
  writeFile(work.file("base.d88"), buildDisk(twoTracks()));
  writeFile(work.file("copy.d88"), buildDisk(twoTracks()));
  writeFile(work.file("saved.d88"), buildDisk(saved));
  writeFile(work.file("other.d88"), buildDisk(other));
  const std::vector<std::string> images = {"base.d88", "copy.d88", "saved.d88", "other.d88"};
  std::vector<std::string> args = {"--duplicates", "--near", "2"};
  args.insert(args.end(), images.begin(), images.end());
  const ProcessResult near = runInfo(args);
  ASSERT_EQ(near.exitStatus, 0) << near.err;
  EXPECT_NE(
      near.out.find("3 disks differ in at most 2 records:\n"
                    "  base.d88: disk 0, name \"COMPARED\"\n"
                    "  copy.d88: disk 0, name \"COMPARED\"; the same content as the first\n"
                    "  saved.d88: disk 0, name \"COMPARED\"; 2 records differ from the first's: "
                    "track 0 C 0 H 0 R 2 N 1, track 1 C 0 H 1 R 3 N 1\n"),
      std::string::npos)
      << near.out;
  EXPECT_EQ(near.out.find("other.d88"), std::string::npos) << near.out;
  args[2] = "1";
  const ProcessResult closer = runInfo(args);
  EXPECT_NE(closer.out.find("no two of the 4 disks differ in 1 to 1 record\n"), std::string::npos)
      << closer.out;
  args.push_back("--json");
  args[2] = "2";
  const Json document = Json::parse(runInfo(args).out);
  ASSERT_EQ(document["near"]["groups"].size(), 1u);
  EXPECT_EQ(document["near"]["groups"][0]["disks"][2]["differingRecords"].size(), 2u);
  const ProcessResult alone = runInfo({"--near", "2", "base.d88"});
  EXPECT_EQ(alone.exitStatus, 2);
  EXPECT_NE(alone.err.find("--near takes a number of records"), std::string::npos) << alone.err;
}

TEST_F(Compare, TroubleIsExitStatus2) {
  writeFile(work.file("a.d88"), buildDisk(twoTracks()));
  writeFile(work.file("text.txt"), Bytes(100, 'x'));
  const ProcessResult text = runInfo({"--compare", "a.d88", "text.txt"});
  EXPECT_EQ(text.exitStatus, 2);
  EXPECT_NE(text.err.find("text.txt: not a D88 image"), std::string::npos) << text.err;
  EXPECT_EQ(runInfo({"--compare", "a.d88", "missing.d88"}).exitStatus, 2);
  const ProcessResult one = runInfo({"--compare", "a.d88"});
  EXPECT_EQ(one.exitStatus, 2);
  EXPECT_NE(one.err.find("--compare takes two images"), std::string::npos) << one.err;
}

}  // namespace
