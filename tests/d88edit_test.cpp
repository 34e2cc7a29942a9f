// d88edit end to end: split writes each disk of a chain to a file of its
// own and join chains them again byte for byte; a variant is laid out anew
// and said to be; nothing is written over an input or a file that is there
// unless --force; a join of more than 64 disks writes nothing; repair
// writes each variant as the canonical disk it stands for, says each change
// and leaves a canonical image's bytes as they are; merge makes the clean
// disk of damaged dumps.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "d88/format.h"
#include "d88/raw_image.h"
#include "d88_builder.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

class D88editTest : public ::testing::Test {
 protected:
  ProcessResult run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kD88editPath};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, work.path());
  }
  std::string shown(const std::string& path) {
    return std::filesystem::path(path).make_preferred().string();
  }
  TempDir work;
};

DiskLayout namedDisk(const std::string& name, std::uint8_t fill) {
  DiskLayout disk;
  disk.name = name;
  for (std::uint8_t r = 1; r <= 16; ++r) {
    SectorRecord record;
    record.r = r;
    record.data = Bytes(256, fill);
    disk.tracks[0].push_back(record);
  }
  return disk;
}

TEST_F(D88editTest, SplitThenJoinGivesTheChainBack) {
  const std::vector<DiskLayout> disks = {sampleSystemDisk(), namedDisk("SCENARIO", 0x22),
                                         namedDisk("", 0x33)};
  writeFile(work.file("games.d88"), buildChain(disks));
  const ProcessResult split = run({"split", "games.d88", "-d", "disks"});
  ASSERT_EQ(split.exitStatus, 0) << split.err;
  const std::vector<std::string> names = {"disks/games-0-SAMPLE SYSTEM.d88",
                                          "disks/games-1-SCENARIO.d88", "disks/games-2.d88"};
  EXPECT_EQ(split.out, "games.d88 disk 0 -> " + shown(names[0]) + "\n" + "games.d88 disk 1 -> " +
                           shown(names[1]) + "\n" + "games.d88 disk 2 -> " + shown(names[2]) +
                           "\n");
  for (std::size_t i = 0; i < disks.size(); ++i) {
    EXPECT_EQ(readFile(work.file(names[i])), buildDisk(disks[i])) << names[i];
  }
  const ProcessResult join = run({"join", names[0], names[1], names[2], "-o", "again.d88"});
  ASSERT_EQ(join.exitStatus, 0) << join.err;
  EXPECT_EQ(join.out, "again.d88: 3 disks\n");
  EXPECT_EQ(readFile(work.file("again.d88")), readFile(work.file("games.d88")));
}

TEST_F(D88editTest, AVariantIsLaidOutAnewAndSaidToBe) {
  const DiskLayout disk = namedDisk("OLD", 0x44);
  writeFile(work.file("old.d88"), withShortHeader(disk));
  const ProcessResult split = run({"split", "old.d88", "-d", "."});
  ASSERT_EQ(split.exitStatus, 0) << split.err;
  EXPECT_EQ(split.out, "old.d88 disk 0 -> " + shown("./old-0-OLD.d88") +
                           " (laid out anew in the canonical layout)\n");
  EXPECT_EQ(readFile(work.file("old-0-OLD.d88")), buildDisk(disk));
  // A raw sector image joins as the D88 disk of its sectors.
  const Bytes raw = rawImageOf(sampleSystemDisk(), 80);
  writeFile(work.file("disk.2d"), raw);
  const ProcessResult join = run({"join", "disk.2d", "-o", "disk.d88"});
  ASSERT_EQ(join.exitStatus, 0) << join.err;
  const std::optional<d88::RawGeometry> geometry = d88::geometryOfSize(raw.size());
  ASSERT_TRUE(geometry);
  const std::vector<std::uint8_t> d88 = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  EXPECT_EQ(readFile(work.file("disk.d88")), Bytes(d88.begin(), d88.end()));
}

TEST_F(D88editTest, NothingIsWrittenOverAnInputOrAFileThereUnlessForced) {
  const Bytes image = buildDisk(namedDisk("ONE", 0x55));
  writeFile(work.file("one.d88"), image);
  writeFile(work.file("there.d88"), Bytes(5, 'x'));
  const ProcessResult over = run({"join", "one.d88", "-o", "one.d88", "--force"});
  EXPECT_EQ(over.exitStatus, 1);
  EXPECT_EQ(over.err, "d88edit: cannot write one.d88: it is an image being read\n");
  EXPECT_EQ(readFile(work.file("one.d88")), image);
  const ProcessResult kept = run({"join", "one.d88", "-o", "there.d88"});
  EXPECT_EQ(kept.exitStatus, 1);
  EXPECT_EQ(kept.err, "d88edit: cannot write there.d88: File exists (--force replaces it)\n");
  EXPECT_EQ(readFile(work.file("there.d88")), Bytes(5, 'x'));
  const ProcessResult forced = run({"join", "one.d88", "-o", "there.d88", "--force"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_EQ(readFile(work.file("there.d88")), image);
}

TEST_F(D88editTest, AJoinOfMoreThan64DisksWritesNothing) {
  writeFile(work.file("32.d88"), buildChain(std::vector<DiskLayout>(32, namedDisk("", 1))));
  writeFile(work.file("33.d88"), buildChain(std::vector<DiskLayout>(33, namedDisk("", 1))));
  const ProcessResult over = run({"join", "32.d88", "33.d88", "-o", "all.d88"});
  EXPECT_EQ(over.exitStatus, 1);
  EXPECT_EQ(over.err, "d88edit: the images hold more than the 64 disks a D88 file may chain\n");
  EXPECT_FALSE(std::filesystem::exists(work.file("all.d88")));
  const ProcessResult full = run({"join", "32.d88", "32.d88", "-o", "all.d88"});
  EXPECT_EQ(full.exitStatus, 0) << full.err;
  EXPECT_EQ(full.out, "all.d88: 64 disks\n");
}

TEST_F(D88editTest, SetChangesTheFieldsAskedAndSaysEachChange) {
  writeFile(work.file("two.d88"),
            buildChain({namedDisk("SYSTEM", 0x11), namedDisk("SCENARIO", 0x22)}));
  // ｹﾞｰﾑ in JIS X 0201 katakana, 4 bytes in Shift_JIS, and 漢 (0x8A 0xBF).
  const ProcessResult set =
      run({"set", "two.d88", "-o", "set.d88", "--disk", "1", "--protect", "on", "--media", "2HD",
           "--name", "\xEF\xBD\xB9\xEF\xBE\x9E\xEF\xBD\xB0\xEF\xBE\x91\xE6\xBC\xA2"});
  ASSERT_EQ(set.exitStatus, 0) << set.err;
  EXPECT_EQ(set.out,
            "set.d88 disk 1: write protection on, was off\n"
            "set.d88 disk 1: media 2HD (0x20), was 2D (0x00)\n"
            "set.d88 disk 1: name "
            "\"\xEF\xBD\xB9\xEF\xBE\x9E\xEF\xBD\xB0\xEF\xBE\x91\xE6\xBC\xA2\", was \"SCENARIO\"\n");
  DiskLayout changed = namedDisk("\xB9\xDE\xB0\xD1\x8A\xBF", 0x22);
  changed.media = 0x20;
  Bytes second = buildDisk(changed);
  second[d88::format::kWriteProtectOffset] = 0x10;
  Bytes expected = buildDisk(namedDisk("SYSTEM", 0x11));
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(readFile(work.file("set.d88")), expected);

  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    const char* error;
  };
  for (const Case& c : {
           Case{{"--name", "SEVENTEEN BYTES!!"},
                1,
                "d88edit: the name SEVENTEEN BYTES!! takes 17 bytes in Shift_JIS; a disk's name "
                "has 16 at most, and no zero byte\n"},
           Case{{"--name", "\xF0\x9F\x98\x80"},
                1,
                "d88edit: the name \xF0\x9F\x98\x80 can't be written in Shift_JIS\n"},
           Case{{"--disk", "2", "--protect", "on"}, 1, "d88edit: two.d88 has no disk 2\n"},
           Case{{"--protect", "yes"}, 2, "d88edit: --protect takes on or off, not yes\n"},
           Case{{"--media", "3.5"}, 2, "d88edit: --media takes 2D, 2DD, 2HD, 1D or 1DD, not 3.5\n"},
           Case{{}, 2, "d88edit: set takes at least one of --protect, --name and --media\n"},
       }) {
    std::vector<std::string> args = {"set", "two.d88", "-o", "refused.d88"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = run(args);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.error;
    EXPECT_EQ(result.err.substr(0, result.err.find("Usage:")), c.error);
    EXPECT_FALSE(std::filesystem::exists(work.file("refused.d88"))) << c.error;
  }
}

TEST_F(D88editTest, ExportAndImportGiveEachOtherBack) {
  const Bytes raw = rawImageOf(sampleSystemDisk(), 80);
  writeFile(work.file("sample.d88"), buildDisk(sampleSystemDisk()));
  const ProcessResult exported = run({"export", "sample.d88", "-o", "sample.2d"});
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  EXPECT_EQ(exported.out,
            "sample.2d: sample.d88 disk 0 as a raw sector image, geometry 40/2/16/256\n");
  EXPECT_EQ(readFile(work.file("sample.2d")), raw);
  const ProcessResult imported =
      run({"import", "sample.2d", "-o", "again.d88", "--media", "2DD", "--name", "AGAIN"});
  ASSERT_EQ(imported.exitStatus, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "again.d88: sample.2d as the D88 disk of its raw sector image, geometry 40/2/16/256, "
            "from its size, media 2DD (0x10)\n");
  const std::optional<d88::RawGeometry> geometry = d88::geometryOfSize(raw.size());
  ASSERT_TRUE(geometry);
  std::vector<std::uint8_t> expected = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  expected[d88::format::kMediaOffset] = 0x10;
  std::copy_n("AGAIN", 5, expected.begin());
  EXPECT_EQ(readFile(work.file("again.d88")), Bytes(expected.begin(), expected.end()));
  const ProcessResult back = run({"export", "again.d88", "-o", "back.2d"});
  ASSERT_EQ(back.exitStatus, 0) << back.err;
  EXPECT_EQ(readFile(work.file("back.2d")), raw);
}

TEST_F(D88editTest, AnExportThatLosesSomethingIsRefusedUnlessLossy) {
  // Tracks 0 and 1 of 16 records of 256 bytes; track 0's R 5 has the
  // deleted-data mark and R 16 is missing; track 1's R 3 is FM.
  DiskLayout disk = namedDisk("", 0x66);
  disk.tracks[0][4].deleted = 0x10;
  disk.tracks[0].pop_back();
  disk.tracks[0].push_back(disk.tracks[0][0]);  // a second R 1, with no place of its own
  disk.tracks[1] = namedDisk("", 0x77).tracks[0];
  for (SectorRecord& record : disk.tracks[1]) record.h = 1;
  disk.tracks[1][2].density = 0x40;
  writeFile(work.file("odd.d88"), buildDisk(disk));
  const ProcessResult refused = run({"export", "odd.d88", "-o", "odd.2d"});
  EXPECT_EQ(refused.exitStatus, 1);
  const std::string losses =
      "track 0: 1 record missing, written as zeros\n"
      "track 0: 1 record with the deleted-data mark\n"
      "track 0: 1 record with no place in the geometry\n"
      "track 1: 1 record in FM, which a raw image doesn't keep\n";
  std::string indented;
  for (std::size_t at = 0; at < losses.size();) {
    const std::size_t end = losses.find('\n', at) + 1;
    indented += "  " + losses.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(refused.err,
            "d88edit: odd.d88 disk 0 as a raw sector image of geometry 1/2/16/256 would lose "
            "what follows (--lossy writes it all the same):\n" +
                indented);
  EXPECT_FALSE(std::filesystem::exists(work.file("odd.2d")));
  const ProcessResult lossy = run({"export", "odd.d88", "-o", "odd.2d", "--lossy"});
  ASSERT_EQ(lossy.exitStatus, 0) << lossy.err;
  std::string lost;
  for (std::size_t at = 0; at < losses.size();) {
    const std::size_t end = losses.find('\n', at) + 1;
    lost += "odd.2d: lost: " + losses.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(lossy.out,
            "odd.2d: odd.d88 disk 0 as a raw sector image, geometry 1/2/16/256\n" + lost);
  const Bytes raw = readFile(work.file("odd.2d"));
  ASSERT_EQ(raw.size(), 2u * 16 * 256);
  EXPECT_EQ(Bytes(raw.begin() + 15 * 256, raw.begin() + 16 * 256), Bytes(256, 0));  // R 16
  EXPECT_EQ(raw[16 * 256], 0x77);
}

TEST_F(D88editTest, WhatIsNoImageOrNoCommandIsRefused) {
  writeFile(work.file("notes.txt"), Bytes(1000, 'n'));
  const ProcessResult text = run({"split", "notes.txt", "-d", "out"});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_NE(text.err.find("d88edit: notes.txt: not a D88 image: "), std::string::npos) << text.err;
  writeFile(work.file("two.d88"), buildChain({namedDisk("A", 1), namedDisk("B", 2)}));
  const ProcessResult which = run({"export", "two.d88", "-o", "two.2d"});
  EXPECT_EQ(which.exitStatus, 1);
  EXPECT_EQ(which.err, "d88edit: two.d88 holds 2 disks: say which with --disk N\n");
  const ProcessResult notRaw = run({"import", "two.d88", "-o", "again.d88"});
  EXPECT_EQ(notRaw.exitStatus, 1);
  EXPECT_EQ(notRaw.err,
            "d88edit: two.d88: a D88 image, not a raw sector image (join copies its disks)\n");
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  for (const Case& c : {
           Case{{}, "d88edit: no command given\n"},
           Case{{"cut", "x.d88"}, "d88edit: unknown command cut\n"},
           Case{{"split", "x.d88"}, "d88edit: split takes one IMAGE and -d DIR\n"},
           Case{{"split", "x.d88", "y.d88", "-d", "out"},
                "d88edit: split takes one IMAGE and -d DIR\n"},
           Case{{"join", "x.d88"}, "d88edit: join takes IMAGE... and -o OUT\n"},
           Case{{"join", "x.d88", "-o"}, "d88edit: -o wants a value: --output OUT\n"},
           Case{{"export", "x.d88"}, "d88edit: export takes one IMAGE and -o OUT\n"},
           Case{{"import", "x.2d", "-o", "y.d88", "--geometry", "40x2"},
                "d88edit: --geometry takes C/H/S/BYTES, cylinders/heads/sectors per track/bytes "
                "per sector (40/2/16/256, say), not 40x2\n"},
       }) {
    const ProcessResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    EXPECT_EQ(result.err.substr(0, result.err.find("Usage:")), c.error);
  }
}

// A disk of two tracks, each four records of 256 bytes, one of them deleted
// and one with a CRC error: what repair must keep.
DiskLayout twoTracks() {
  DiskLayout disk;
  disk.name = "REPAIR";
  for (int t = 0; t < 2; ++t) {
    for (std::uint8_t r = 1; r <= 4; ++r) {
      SectorRecord record;
      record.h = static_cast<std::uint8_t>(t);
      record.r = r;
      record.data = Bytes(256, static_cast<std::uint8_t>(0x10 * t + r));
      disk.tracks[t].push_back(record);
    }
  }
  disk.tracks[0][1].deleted = 0x10;
  disk.tracks[1][2].status = 0xB0;
  return disk;
}

// Two tracks of 16 records: a count of 16 stored byte-swapped is 0x1000.
DiskLayout sixteenRecords() {
  DiskLayout disk;
  for (int t = 0; t < 2; ++t) {
    for (std::uint8_t r = 1; r <= 16; ++r) {
      SectorRecord record;
      record.h = static_cast<std::uint8_t>(t);
      record.r = r;
      record.data = Bytes(128, r);
      record.n = 0;
      disk.tracks[t].push_back(record);
    }
  }
  return disk;
}

struct RepairCase {
  const char* name;
  Bytes image;                       // a variant
  Bytes repaired;                    // the canonical disk it stands for
  std::vector<std::string> changes;  // the codes repair says, in order
};

std::vector<RepairCase> repairCases() {
  const DiskLayout disk = twoTracks();
  const Bytes canonical = buildDisk(disk);
  std::vector<RepairCase> cases;
  cases.push_back({"the canonical disk", canonical, canonical, {}});
  cases.push_back({"a 672-byte header",
                   withShortHeader(disk),
                   canonical,
                   {"header", "size-field", "track-table"}});
  cases.push_back({"a raw-track table",
                   withRawTrackTable(disk, {0x540}),
                   canonical,
                   {"header", "size-field", "track-table"}});
  Bytes trailing = canonical;
  trailing.insert(trailing.end(), 100, 0xAA);
  cases.push_back({"bytes after the disk", trailing, canonical, {"trailing"}});
  Bytes allOnes = canonical;
  for (int t = 2; t < 164; ++t) putFixed32(allOnes, kTrackTableField + 4 * t, 0xFFFFFFFF);
  cases.push_back({"unused entries of 0xFFFFFFFF", allOnes, canonical, {"unused-entries"}});
  Bytes outside = canonical;
  putFixed32(outside, kTrackTableField + 4 * 7, 0x7FFF0000);  // past the size field
  cases.push_back({"an entry outside the disk", outside, canonical, {"outside-entries"}});
  Bytes odd = canonical;
  odd[0x10] = 'X';                // the name field's last byte, where its zero belongs
  odd[0x12] = 0x01;               // a reserved byte
  odd[0x1A] = 0x01;               // write protection, as some writers store it
  odd[688 + 272 + 0x0D] = 0x01;   // the second record's reserved byte 0x0D
  odd[688 + 2 * 272 + 6] = 0x01;  // the third record's density byte
  odd[688 + 3 * 272 + 7] = 0x80;  // the fourth record's deleted-mark byte
  Bytes protectedDisk = canonical;
  protectedDisk[0x1A] = 0x10;
  protectedDisk[688 + 3 * 272 + 7] = 0x80;  // kept: the mark as stored
  cases.push_back({"odd header and record bytes",
                   odd,
                   protectedDisk,
                   {"name", "reserved", "write-protect", "density", "reserved"}});
  DiskLayout swapped = sixteenRecords();
  for (SectorRecord& record : swapped.tracks[0]) record.count = 0x1000;
  cases.push_back(
      {"byte-swapped counts", buildDisk(swapped), buildDisk(sixteenRecords()), {"count"}});
  DiskLayout disagree = disk;
  disagree.tracks[1][3].count = 9;
  cases.push_back({"a count that disagrees", buildDisk(disagree), canonical, {"count"}});
  DiskLayout sized = disk;
  sized.sizeField = static_cast<std::uint32_t>(canonical.size() + 4096);
  Bytes padded = buildDisk(sized);
  padded.resize(canonical.size() + 4096, 0);
  cases.push_back(
      {"a size field over bytes on no track", padded, canonical, {"size-field", "dropped"}});
  // The size field 100 bytes short: the last record runs on past it to the
  // end of the file, as the reader reads a chain's last disk; all of it is
  // kept, and no byte is said to be left out.
  Bytes shortSized = canonical;
  putFixed32(shortSized, kDiskSizeField, static_cast<std::uint32_t>(canonical.size() - 100));
  cases.push_back({"a size field short of the last record", shortSized, canonical, {"size-field"}});
  // Track 1's records stored before track 0's.
  Bytes outOfOrder = canonical;
  const std::size_t track = 4 * 272;
  std::copy(canonical.begin() + 688, canonical.begin() + 688 + track,
            outOfOrder.begin() + 688 + track);
  std::copy(canonical.begin() + 688 + track, canonical.end(), outOfOrder.begin() + 688);
  putFixed32(outOfOrder, kTrackTableField, static_cast<std::uint32_t>(688 + track));
  putFixed32(outOfOrder, kTrackTableField + 4, 688);
  cases.push_back({"tracks stored out of order", outOfOrder, canonical, {"track-table"}});
  return cases;
}

// Three dumps of the sample system disk, each damaged elsewhere: in the
// first, track 3's R 3 read with a data error (status 0xB0) and a byte
// wrong, and track 30's R 2 gone; in the second, track 10's R 1 read with
// an error; in the third, track 20's R 6 with a missing mark (0xE0) and
// track 5's R 7 read cleanly but a byte wrong. Of track 31 each lacks a
// record: the first R 16, the second R 15, the third R 1. Track 12's R 1
// has an error in all three, as the disk itself has. Merged, they give the
// clean disk, and d88cut cuts its seven files from it.
TEST_F(D88editTest, MergeOfDamagedDumpsGivesTheCleanDisk) {
  DiskLayout clean = sampleSystemDisk();
  clean.tracks[12][0].status = 0xB0;
  DiskLayout first = clean, second = clean, third = clean;
  first.tracks[3][2].status = 0xB0;
  first.tracks[3][2].data[10] ^= 0xFF;
  second.tracks[10][0].status = 0xB0;
  second.tracks[10][0].data[0] ^= 0x55;
  third.tracks[20][5].status = 0xE0;
  first.tracks[30].erase(first.tracks[30].begin() + 1);
  first.tracks[31].pop_back();
  second.tracks[31].erase(second.tracks[31].begin() + 14);
  third.tracks[31].erase(third.tracks[31].begin());
  third.tracks[5][6].data[20] ^= 0x01;
  writeFile(work.file("a.d88"), buildDisk(first));
  writeFile(work.file("b.d88"), buildDisk(second));
  writeFile(work.file("c.d88"), buildDisk(third));
  const ProcessResult merged = run({"merge", "a.d88", "b.d88", "c.d88", "-o", "m.d88"});
  ASSERT_EQ(merged.exitStatus, 0) << merged.err;
  EXPECT_EQ(readFile(work.file("m.d88")), buildDisk(clean));
  for (const char* line : {
           "m.d88 disk 0 track 3: R 1-2, 4-16 from a.d88; R 3 from b.d88\n",
           "m.d88 disk 0 track 10: R 1-16 from a.d88\n",
           "m.d88 disk 0 track 30: R 1, 3-16 from a.d88; R 2 from b.d88\n",
           "m.d88 disk 0 track 31: R 1-15 from a.d88; R 16 from b.d88\n",
           "m.d88 disk 0 track 5, C 2 H 1 R 7 N 1: the clean copies differ; a.d88's taken, as 2 "
           "of the 3 clean copies are\n",
           "m.d88 disk 0 track 12, C 6 H 0 R 1 N 1: no dump holds it clean; a.d88's taken "
           "(status 0xB0)\n",
           "m.d88: 1 disk from 3 dumps; 1 conflict, 1 record no dump holds clean\n",
       }) {
    EXPECT_NE(merged.out.find(line), std::string::npos) << line << merged.out;
  }
  const ProcessResult cut = runProcess({kD88cutPath, "m.d88"}, work.path());
  EXPECT_EQ(cut.exitStatus, 0) << cut.err;
}

TEST_F(D88editTest, RepairWritesTheCanonicalDiskAndSaysEachChange) {
  // A disk's content fingerprint and its findings' codes, as d88info gives them.
  const auto inspected = [&](const std::string& file) {
    const ProcessResult info = runProcess({kD88infoPath, "--json", file}, work.path());
    const nlohmann::json report = nlohmann::json::parse(info.out);
    std::vector<std::string> codes;
    for (const auto& finding : report["findings"]) codes.push_back(finding["code"]);
    return std::make_pair(report["disks"][0]["contentSha256"].get<std::string>(), codes);
  };
  for (const RepairCase& c : repairCases()) {
    SCOPED_TRACE(c.name);
    writeFile(work.file("in.d88"), c.image);
    const ProcessResult repair = run({"repair", "in.d88", "-o", "out.d88", "--json", "--force"});
    ASSERT_EQ(repair.exitStatus, 0) << repair.err;
    const nlohmann::json document = nlohmann::json::parse(repair.out);
    std::vector<std::string> said;
    for (const auto& change : document["changes"]) said.push_back(change["change"]);
    EXPECT_EQ(said, c.changes);
    EXPECT_EQ(readFile(work.file("out.d88")), c.repaired);
    // The same content, and nothing left to mend: only the marks kept.
    const auto [content, findings] = inspected("out.d88");
    EXPECT_EQ(inspected("in.d88").first, content);
    for (const std::string& code : findings) {
      EXPECT_TRUE(code == "deleted-data" || code == "crc-error") << code;
    }
  }
  // With nothing to change the output is the input, and said to be.
  writeFile(work.file("in.d88"), buildDisk(twoTracks()));
  EXPECT_EQ(run({"repair", "in.d88", "-o", "same.d88"}).out,
            "same.d88: nothing to change: the bytes of in.d88\n");
}

TEST_F(D88editTest, RepairSaysEachChangeInALine) {
  Bytes image = buildDisk(twoTracks());
  image.insert(image.end(), 100, 0xAA);
  putFixed32(image, kTrackTableField + 4 * 5, 0xFFFFFFFF);
  writeFile(work.file("in.d88"), image);
  const ProcessResult repair = run({"repair", "in.d88", "-o", "out.d88"});
  ASSERT_EQ(repair.exitStatus, 0) << repair.err;
  EXPECT_EQ(repair.out,
            "out.d88 disk 0: 1 unused entry of 0xFFFFFFFF written as 0\n"
            "out.d88: 100 bytes after the last disk left out\n"
            "out.d88: 2 changes\n");
  // A raw sector image has no layout to mend; the input is never the output.
  writeFile(work.file("disk.2d"), rawImageOf(sampleSystemDisk(), 80));
  EXPECT_EQ(run({"repair", "disk.2d", "-o", "out2.d88"}).exitStatus, 1);
  EXPECT_EQ(run({"repair", "in.d88", "-o", "in.d88", "--force"}).exitStatus, 1);
  EXPECT_EQ(readFile(work.file("in.d88")), image);
}

// repair --for READER: the copy that reader accepts, as d88info --compat
// judges it, written only with --lossy where it loses something, and
// refused where no change can make it.
TEST_F(D88editTest, RepairForAReaderWritesTheCopyItAccepts) {
  DiskLayout plain = twoTracks();
  for (auto& [track, records] : plain.tracks) {
    for (SectorRecord& record : records) record.deleted = 0;
  }
  DiskLayout error = plain;
  error.tracks[1][2].status = 0xB0;
  DiskLayout twice = plain;
  twice.tracks[0].push_back(twice.tracks[0][0]);  // R 1 again
  twice.tracks[0].back().data = Bytes(256, 0x77);
  DiskLayout longData = plain;
  longData.tracks[0][1].data = Bytes(300, 1);
  DiskLayout mixed = plain;
  mixed.tracks[0][3].density = 0x40;
  struct Case {
    const char* name;
    Bytes image;
    std::vector<std::string> args;  // after repair in.d88 -o OUT
    const char* out;
    int exitStatus;
    const char* said;  // in the standard output, or the error when refused
  };
  const Case cases[] = {
      {"a data error, for greaseweazle",
       buildDisk(error),
       {"--for", "greaseweazle"},
       "g.d88",
       1,
       "loses what these lines say; --lossy writes it:\n  g.d88 disk 0 track 1: status 0xB0 on C "
       "0 H 1 R 3 N 1 written as 0x00, read cleanly (lossy)\n"},
      {"a data error, for greaseweazle, lossy",
       buildDisk(error),
       {"--for", "GreaseWeazle", "--lossy"},
       "g.d88",
       0,
       "g.d88: 1 change; greaseweazle accepts it\n"},
      {"a data error, for MAME, which keeps 0xB0",
       buildDisk(error),
       {"--for", "mame"},
       "m.d88",
       0,
       "m.d88: 0 changes; MAME accepts it\n"},
      {"a deleted-data mark, for FluxEngine",
       buildDisk(twoTracks()),
       {"--for", "fluxengine", "--lossy"},
       "f.d88",
       0,
       "f.d88 disk 0 track 0: the deleted-data mark of C 0 H 0 R 2 N 1 cleared (lossy)\n"},
      {"a record twice, for FluxEngine",
       buildDisk(twice),
       {"--for", "fluxengine", "--lossy"},
       "f.d88",
       0,
       "f.d88 disk 0 track 0: an earlier record C 0 H 0 R 1 N 1 left out (lossy)\n"},
      {"more data than the size, for SAMdisk",
       buildDisk(longData),
       {"--for", "samdisk", "--lossy"},
       "s.d88",
       0,
       "C 0 H 0 R 2 N 1's 300 bytes of data cut to 256 (lossy)"},
      {"a chain, for MAME",
       buildChain({plain, error}),
       {"--for", "mame"},
       "c.d88",
       1,
       "that MAME accepts: it refuses it: a file of 2 disks"},
      {"a chain's disk 1, for MAME",
       buildChain({plain, error}),
       {"--for", "mame", "--disk", "1"},
       "c.d88",
       0,
       "c.d88: disk 1 of in.d88 alone, as --disk asks\nc.d88: 1 change; MAME accepts it\n"},
      {"FM and MFM on a track, for greaseweazle",
       buildDisk(mixed),
       {"--for", "greaseweazle", "--lossy"},
       "g.d88",
       1,
       "it refuses it: disk 0, track 0: FM and MFM records on one track"},
      {"a file named .dsk, for HxC",
       buildDisk(plain),
       {"--for", "hxc"},
       "h.dsk",
       1,
       "by its name's extension only, and not .dsk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(work.file("in.d88"), c.image);
    std::filesystem::remove(work.file(c.out));
    std::vector<std::string> args = {"repair", "in.d88", "-o", c.out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = run(args);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    const std::string& said = c.exitStatus == 0 ? result.out : result.err;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::filesystem::exists(work.file(c.out)), c.exitStatus == 0);
    if (c.exitStatus != 0) continue;
    // d88info says the reader accepts what was written.
    const ProcessResult info = runProcess({kD88infoPath, "--compat", "--json", c.out}, work.path());
    const std::string reader = result.out.substr(result.out.rfind("; ") + 2);
    const nlohmann::json document = nlohmann::json::parse(info.out);
    for (const auto& verdict : document["readers"]) {
      if (reader.rfind(verdict["reader"].get<std::string>() + " ", 0) == 0) {
        EXPECT_EQ(verdict["verdict"], "accepts") << verdict.dump();
      }
    }
  }
  // The chain's disk 1 for MAME is that disk in the canonical layout.
  EXPECT_EQ(readFile(work.file("c.d88")), buildDisk(error));
}

}  // namespace
