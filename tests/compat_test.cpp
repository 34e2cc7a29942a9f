// d88info --compat end to end: a fixture built to trip each rule of each
// reader gives that reader's verdict and reason, the others' as their rules
// say; and the text form names the readers that refuse an image without
// being asked.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "d88info_harness.h"

namespace {

// Two tracks of four 256-byte records, R 1..4, track 1 on head 1.
DiskLayout plainDisk() {
  DiskLayout disk;
  disk.name = "PLAIN";
  for (const int track : {0, 1}) {
    for (std::uint8_t r = 1; r <= 4; ++r) {
      SectorRecord record;
      // The track index is 2 x C + H, so on cylinder 0 the head equals the index; C keeps its
      // default of 0.
      record.h = static_cast<std::uint8_t>(track);
      record.r = r;
      // The length agrees with N 1 (128 << 1 = 256), so the disk breaks no rule until a case
      // changes a field. The fill byte is R.
      record.data = Bytes(256, r);
      disk.tracks[track].push_back(record);
    }
  }
  return disk;
}

// The first record's header, in the disk as built.
constexpr std::size_t kFirstRecord = 688;

// One image and what the readers are expected to say of it. The map is keyed by the reader's name
// as the JSON output spells it; under a misspelt name the reader would be expected to accept, and
// a refusal would then fail the test.
struct CompatCase {
  const char* name;
  Bytes image;
  const char* file;  // the image's name
  // Each reader that doesn't accept it: its verdict, and words its reason
  // holds. A reader not named accepts it.
  std::map<std::string, std::pair<std::string, std::string>> verdicts;
};

// Each case starts from a fresh plainDisk() and changes as little as it can, so that a verdict can
// be put down to that one change. Changes a DiskLayout can express are made before buildDisk();
// the others are made to the built bytes.
std::vector<CompatCase> compatCases() {
  std::vector<CompatCase> cases;
  // The empty map expects all five readers to accept. This is the control: if it fails, the other
  // cases' verdicts can't be put down to their changes.
  cases.push_back({"a plain 2D disk", buildDisk(plainDisk()), "plain.d88", {}});
  DiskLayout b0 = plainDisk();
  // Track 1 is head 1 and index 2 is the third record, hence the C 0 H 1 R 3 N 1 in the expected
  // reason.
  b0.tracks[1][2].status = 0xB0;
  cases.push_back(
      {"a data error (0xB0)",
       buildDisk(b0),
       "b0.d88",
       {{"greaseweazle", {"refuses", "status 0xB0 on C 0 H 1 R 3 N 1: it takes no error"}},
        {"FluxEngine", {"refuses", "it takes no error status"}},
        {"HxC", {"misreads", "is read as an ID CRC error"}}}});
  DiskLayout e0 = plainDisk();
  e0.tracks[0][0].status = 0xE0;
  cases.push_back(
      {"a missing address mark (0xE0)",
       buildDisk(e0),
       "e0.d88",
       {{"MAME", {"misreads", "status 0xE0 on C 0 H 0 R 1 N 1 is read as a good sector"}},
        {"greaseweazle", {"refuses", "it takes no error status"}},
        {"FluxEngine", {"refuses", "it takes no error status"}},
        {"HxC", {"misreads", "ID CRC error"}}}});
  DiskLayout deleted = plainDisk();
  deleted.tracks[0][1].deleted = 0x10;
  cases.push_back({"a deleted-data mark",
                   buildDisk(deleted),
                   "deleted.d88",
                   {{"greaseweazle", {"refuses", "it takes no deleted data"}},
                    {"FluxEngine", {"refuses", "it takes no deleted data"}},
                    {"HxC", {"misreads", "read as plain data"}}}});
  DiskLayout mixed = plainDisk();
  // Only the last record is FM. The first stays MFM, so a reader that takes the first record's
  // density for the whole track gets this one wrong.
  mixed.tracks[0][3].density = 0x40;
  cases.push_back({"FM and MFM on one track",
                   buildDisk(mixed),
                   "mixed.d88",
                   {{"greaseweazle", {"refuses", "FM and MFM records on one track"}},
                    {"MAME", {"misreads", "in the first record's density"}},
                    {"HxC", {"misreads", "in the first record's density"}},
                    {"FluxEngine", {"misreads", "in the first record's density"}}}});
  DiskLayout sizes = plainDisk();
  // N and the data grow together (128 << 2 = 512), so the record is consistent in itself and only
  // the mix of sizes on the track is tested.
  sizes.tracks[1][0].n = 2;
  sizes.tracks[1][0].data = Bytes(512, 1);
  cases.push_back({"two sizes on one track",
                   buildDisk(sizes),
                   "sizes.d88",
                   {{"FluxEngine", {"refuses", "records of more than one size"}}}});
  DiskLayout counts = plainDisk();
  // The third record counts 9 while its neighbours count the 4 that are there, so the result
  // depends on which record's count a reader believes.
  counts.tracks[0][2].count = 9;
  cases.push_back({"records that disagree on the count",
                   buildDisk(counts),
                   "counts.d88",
                   {{"greaseweazle", {"refuses", "disagree on the record count"}},
                    {"FluxEngine", {"refuses", "disagree on the record count"}},
                    {"SAMdisk", {"misreads", "the latest count decides"}}}});
  DiskLayout shortData = plainDisk();
  // buildDisk() takes the length field from the data, so the header says 200 bytes while N 1 still
  // stands for 256.
  shortData.tracks[0][0].data = Bytes(200, 1);
  cases.push_back({"less data than the size",
                   buildDisk(shortData),
                   "short.d88",
                   {{"greaseweazle", {"refuses", "C 0 H 0 R 1 N 1 holds 200 bytes of data"}},
                    {"HxC", {"misreads", "its N is made from the length"}},
                    {"FluxEngine", {"misreads", "holds less data than its size"}}}});
  DiskLayout longData = plainDisk();
  // The opposite of the case before: the length field says 300 where N 1 stands for 256.
  longData.tracks[1][3].data = Bytes(300, 1);
  cases.push_back({"more data than the size",
                   buildDisk(longData),
                   "long.d88",
                   {{"greaseweazle", {"refuses", "holds 300 bytes of data"}},
                    {"HxC", {"misreads", "its N is made from the length"}},
                    {"SAMdisk", {"refuses", "C 0 H 1 R 4 N 1 holds more data than its size"}}}});
  Bytes reserved = buildDisk(plainDisk());
  // SectorRecord has no member for this byte, so it is set in the built image, at 688 + 13 = 701.
  reserved[kFirstRecord + 13] = 0x01;
  cases.push_back({"a record's byte 0x0D set",
                   reserved,
                   "reserved.d88",
                   {{"FluxEngine", {"refuses", "byte 0x0D of C 0 H 0 R 1 N 1's header"}}}});
  DiskLayout oneD = plainDisk();
  oneD.media = 0x30;
  cases.push_back({"media 1D",
                   buildDisk(oneD),
                   "1d.d88",
                   {{"HxC", {"refuses", "no 1D (0x30) disk"}},
                    {"greaseweazle", {"misreads", "media 1D (0x30) is read as a high-density"}}}});
  DiskLayout unknown = plainDisk();
  unknown.media = 0x55;
  cases.push_back({"a media byte no writer uses",
                   buildDisk(unknown),
                   "unknown.d88",
                   {{"MAME", {"refuses", "media byte 0x55 is none it knows"}},
                    {"HxC", {"refuses", "media byte 0x55"}},
                    {"SAMdisk", {"refuses", "media byte 0x55"}},
                    {"greaseweazle", {"misreads", "high-density"}}}});
  Bytes trailing = buildDisk(plainDisk());
  // The size field was written before these bytes were added, so it still says 688 + 8 x 272 =
  // 2864 while the file has 2874 bytes.
  trailing.insert(trailing.end(), 10, 0);
  cases.push_back({"bytes after the disk",
                   trailing,
                   "trailing.d88",
                   {{"MAME", {"refuses", "isn't the file's size (2874), which identify wants"}},
                    {"greaseweazle", {"refuses", "10 bytes after the last disk: too few"}},
                    {"HxC", {"refuses", "10 bytes after the last disk"}}}});
  // A reader's gravest verdict is told, though a lesser one came first.
  DiskLayout twoDDTrailing = plainDisk();
  // Media 2DD alone makes greaseweazle misread, as the 672-byte header case below shows; the ten
  // bytes make it refuse. The expected verdict is the refusal, so the test fails if the first
  // finding is kept.
  twoDDTrailing.media = 0x10;
  Bytes graver = buildDisk(twoDDTrailing);
  graver.insert(graver.end(), 10, 0);
  cases.push_back({"a 2DD disk with bytes after it",
                   graver,
                   "graver.d88",
                   {{"MAME", {"refuses", "which identify wants"}},
                    {"greaseweazle", {"refuses", "10 bytes after the last disk: too few"}},
                    {"HxC", {"refuses", "10 bytes after the last disk"}}}});
  // The file's name is part of this case: HxC's expected reason is about the .dsk extension, while
  // the other readers' reasons are about the second disk.
  cases.push_back({"a chain of two disks, named .dsk",
                   buildChain({plainDisk(), plainDisk()}),
                   "chain.dsk",
                   {{"MAME", {"refuses", "a file of 2 disks"}},
                    {"greaseweazle", {"reads-part", "the one its ::index names"}},
                    {"HxC", {"refuses", "by its name's extension only, and not .dsk"}},
                    {"FluxEngine", {"reads-part", "only the first of the 2 disks"}},
                    {"SAMdisk", {"reads-part", "only the first of the 2 disks"}}}});
  // Track 1's records stored before track 0's.
  DiskLayout swapped = plainDisk();
  const Bytes inOrder = buildDisk(swapped);
  Bytes outOfOrder = inOrder;
  // The length of one track: four records of a 16-byte header and 256 bytes of data, 1088 bytes.
  // Both tracks have this length, so they can change places without moving anything else.
  const std::size_t track = 4 * (16 + 256);
  // Copying from the untouched inOrder keeps the second copy from reading bytes that the first has
  // overwritten. Track 0 goes to 688 + 1088 = 1776 and track 1 to 688.
  std::copy(inOrder.begin() + 688, inOrder.begin() + 688 + track, outOfOrder.begin() + 688 + track);
  std::copy(inOrder.begin() + 688 + track, inOrder.end(), outOfOrder.begin() + 688);
  // The table has to follow the move: entry 0 now holds 1776 and entry 1, four bytes on, holds
  // 688. Each index still leads to its own records, and only the order in the file differs.
  putFixed32(outOfOrder, kTrackTableField, static_cast<std::uint32_t>(688 + track));
  putFixed32(outOfOrder, kTrackTableField + 4, 688);
  cases.push_back({"tracks stored out of order",
                   outOfOrder,
                   "order.d88",
                   {{"SAMdisk", {"reads-part", "it starts before track 0"}},
                    {"FluxEngine", {"misreads", "isn't stored right after track 0"}}}});
  DiskLayout far = plainDisk();
  far.tracks[84] = far.tracks[0];  // cylinder 42 of a 2D disk, the first MAME doesn't read
  // The copied records say C 0. Index 84 is 2 x 42 + 0, so C becomes 42 and the identifiers agree
  // with the track's place; otherwise a second oddity would be tested too.
  for (SectorRecord& record : far.tracks[84]) record.c = 42;
  cases.push_back({"a track past cylinder 41 of a 2D disk",
                   buildDisk(far),
                   "far.d88",
                   {{"MAME", {"reads-part", "it reads 84 table entries of media 2D (0x00)"}},
                    {"FluxEngine", {"misreads", "43 cylinders of media 2D (0x00)"}},
                    {"SAMdisk", {"accepts", ""}}}});
  DiskLayout twoDD = plainDisk();
  // The media matters here. MAME reads 84 entries of a 2D disk, as the case above shows, and would
  // never come to entry 160. With the short header, entries 160 to 163 would lie at bytes 672 to
  // 687, which are the first record's 16-byte header.
  twoDD.media = 0x10;
  cases.push_back(
      {"a 672-byte header of a 2DD disk",
       withShortHeader(twoDD),
       "header.d88",
       {{"MAME", {"misreads", "table entries 160 to 163 are read from the first record"}},
        {"greaseweazle", {"misreads", "media 2DD (0x10)"}}}});
  return cases;
}

class Compat : public D88infoTest {};

// Runs the tool once for each case and compares every reader in its JSON output with the case's
// table.
TEST_F(Compat, EachReadersRuleGivesItsVerdictAndReason) {
  for (const CompatCase& c : compatCases()) {
    SCOPED_TRACE(c.name);
    writeFile(work.file(c.file), c.image);
    const ProcessResult result = runInfo({"--compat", "--json", c.file});
    // The exit status is 0 even for images that readers refuse: a verdict is a result, not an
    // error. A failed ASSERT ends the whole test, so the cases after it aren't run.
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Json readers = Json::parse(result.out)["readers"];
    // The loop below goes over the readers in the output, so a reader missing from it would go
    // unnoticed without this count.
    ASSERT_EQ(readers.size(), 5u);
    for (const Json& verdict : readers) {
      const std::string reader = verdict["reader"];
      const auto expected = c.verdicts.find(reader);
      // A reader left out of the table and one listed as "accepts" are checked alike; the far.d88
      // case lists SAMdisk only to make its acceptance plain.
      if (expected == c.verdicts.end() || expected->second.first == "accepts") {
        EXPECT_EQ(verdict["verdict"], "accepts") << reader << ": " << verdict.dump();
        EXPECT_TRUE(verdict["reason"].is_null()) << reader;
        continue;
      }
      EXPECT_EQ(verdict["verdict"], expected->second.first) << reader << ": " << verdict.dump();
      // A null reason becomes an empty string, so that a missing reason fails the search below
      // with a message instead of throwing on the conversion.
      const std::string reason = verdict["reason"].is_string() ? verdict["reason"] : "";
      EXPECT_NE(reason.find(expected->second.second), std::string::npos)
          << reader << ": " << reason;
    }
  }
}

// Uses the 0xB0 image because it draws all three kinds of answer: greaseweazle and FluxEngine
// refuse it, HxC misreads it, and MAME accepts it.
TEST_F(Compat, TheTextFormNamesTheReadersThatRefuseAnImage) {
  DiskLayout disk = plainDisk();
  disk.tracks[1][2].status = 0xB0;
  writeFile(imagePath, buildDisk(disk));
  // Without --compat the text has one line, with the refusing readers only. HxC's misreading isn't
  // in it, and the line ends right after the hint.
  const ProcessResult plain = runInfo({"image.d88"});
  EXPECT_NE(plain.out.find("\n\nreaders  refused by greaseweazle, FluxEngine (d88info --compat "
                           "says why)\n"),
            std::string::npos)
      << plain.out;
  // When asked, the text has a line for a reader that accepts as well, and a refusal says which
  // disk and track it comes from, both counted from 0.
  const ProcessResult asked = runInfo({"--compat", "image.d88"});
  EXPECT_NE(asked.out.find("\nreader  greaseweazle refuses it: disk 0, track 1: status 0xB0 on C 0 "
                           "H 1 R 3 N 1: it takes no error status\n"),
            std::string::npos)
      << asked.out;
  EXPECT_NE(asked.out.find("\nreader  MAME accepts it\n"), std::string::npos);
  // The brief form starts the line with the image's name and leaves out readers that accept, so
  // MAME must not appear anywhere in it.
  const ProcessResult brief = runInfo({"--compat", "--brief", "image.d88"});
  EXPECT_NE(brief.out.find("\nimage.d88: HxC misreads it: disk 0, track 1: status 0xB0"),
            std::string::npos)
      << brief.out;
  EXPECT_EQ(brief.out.find("MAME"), std::string::npos) << brief.out;
  // A disk every reader accepts: the text form says nothing of them.
  writeFile(imagePath, buildDisk(plainDisk()));
  EXPECT_EQ(runInfo({"image.d88"}).out.find("readers"), std::string::npos);
}

}  // namespace
