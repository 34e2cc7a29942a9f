// The sentence of every finding, once each, on a fixture that raises it:
// the codes are tested with the listings, the words here. A sentence tells
// where (one track, or the first and last of several and how many), counts
// in the singular or the plural, and which of a code's causes it is.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"

namespace {

// Builds disk images that each carry known damage and checks the full wording of what the
// inspector tells about them. The helpers make tracks of records and lay them out as whole disks,
// and wordsCases() bends such a layout, or the bytes built from it, and pairs the result with the
// sentences expected. The first test opens each image, inspects the disk the case names, and
// compares codes and messages in order, adding the chain's findings when that disk is the last
// one. The second test covers the limit on records read, which needs a far larger image. Many
// expected numbers are sums of the two sizes below, so a change to either changes the sentences.
constexpr std::uint32_t kHeaderBytes = 688;
// One stored record: a 16-byte record header and its 256 data bytes, 272 in all. A track of four
// takes 1088 bytes, so plainDisk(1) is 688 + 1088 = 1776 bytes long and plainDisk(2) is 2864.
constexpr std::uint32_t kRecordBytes = 16 + 256;

// `count` records C `c` H `h` R 1.. of 256 bytes, N 1.
std::vector<SectorRecord> records(int count, std::uint8_t c = 0, std::uint8_t h = 0) {
  std::vector<SectorRecord> track;
  for (int r = 1; r <= count; ++r) {
    // N 1 stands for 128 << 1 = 256 bytes, which the data matches, so an unchanged record raises
    // no length-mismatch.
    track.push_back({c, h, static_cast<std::uint8_t>(r), 1, Bytes(256, 0xE5), {}, {}});
  }
  return track;
}

// records(count, c, h), each changed by `change`.
template <typename Change>
std::vector<SectorRecord> changedRecords(int count, std::uint8_t c, std::uint8_t h, Change change) {
  std::vector<SectorRecord> track = records(count, c, h);
  // `change` gets each record by reference and edits it in place; the order and the R numbers stay
  // those of records().
  for (SectorRecord& record : track) change(record);
  return track;
}

// Tracks 0..`tracks` - 1 of four records each, their C and H those of the
// track index.
DiskLayout plainDisk(int tracks) {
  DiskLayout disk;
  for (int t = 0; t < tracks; ++t) {
    // Track index t means cylinder t / 2 and head t % 2, so track 3 is C 1 H 1. With these values
    // no id-mismatch is told, and a case shows just the damage it adds.
    disk.tracks[t] = records(4, static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2));
  }
  return disk;
}

// Where track `t` of plainDisk() starts.
std::uint32_t plainTrackStart(int t) { return kHeaderBytes + 4 * kRecordBytes * t; }

// A disk of two tracks with `damaged` records of each kind: short data, a
// CRC error, a missing mark, the deleted-data mark, a repeated identifier.
Bytes recordsDamaged(int damaged) {
  // Each track has four records and the marks reach index k + 2, so `damaged` can be 2 at most:
  // with 3, the last mark would fall on a fifth record that isn't there.
  DiskLayout disk = plainDisk(2);
  for (int k = 0; k < damaged; ++k) {
    // 200 bytes where N 1 means 256: this is the length-mismatch. With two damaged, record 1 of
    // this track is both short and marked with a CRC error, and it counts under both codes.
    disk.tracks[1][k].data.resize(200);
    disk.tracks[1][k + 1].status = 0xA0;
    disk.tracks[0][k].status = 0xE0;
    // Two places after the missing mark, so that on track 0 the two kinds never share a record:
    // with two damaged, records 0 and 1 lack their mark and records 2 and 3 are deleted.
    disk.tracks[0][k + 2].deleted = 0x10;
  }
  // The repeats are appended in a loop of their own, after all the marks are set, so they come
  // last on the track and are the later ones of each pair.
  for (int k = 0; k < damaged; ++k) {
    SectorRecord again = disk.tracks[0][static_cast<std::size_t>(k)];
    // The copy would bring the 0xE0 of its original along; cleared, it counts as a repeat alone,
    // and the missing-mark count stays at `damaged`.
    again.status = 0;
    disk.tracks[0].push_back(again);
  }
  return buildDisk(disk);
}

// One image and everything that must be told of it. The findings are compared as a list, so their
// order matters and a finding that isn't listed fails the case.
struct WordsCase {
  std::string name;
  Bytes image;
  int disk;                           // the disk whose findings are told, then the chain's
  std::vector<std::string> findings;  // "code: message"
};

// Two cases of plainDisk(2) with 16 records changed by `change`: on track 1
// (`one`, the sentence of one track), then on tracks 0 and 1 (`two`).
template <typename Change>
void addOneThenTwo(std::vector<WordsCase>& cases, const std::string& name, Change change,
                   const std::string& one, const std::string& two) {
  // The same layout serves both cases: track 1 keeps its changed records when track 0 is changed
  // too, which turns one track into two. The tracks grow from 4 to 16 records here, since the
  // sentences that use this helper rest on 16 records a track.
  DiskLayout disk = plainDisk(2);
  disk.tracks[1] = changedRecords(16, 0, 1, change);
  cases.push_back({"one track: " + name, buildDisk(disk), 0, {one}});
  // Head 0 here and head 1 above, the heads that track indexes 0 and 1 mean, so that no
  // id-mismatch joins the expected sentence.
  disk.tracks[0] = changedRecords(16, 0, 0, change);
  cases.push_back({"two tracks: " + name, buildDisk(disk), 0, {two}});
}

// Each block has its own layout. buildDisk() gives finished bytes, so a layout can be altered
// after a case is pushed and built again for the next one without touching the first.
std::vector<WordsCase> wordsCases() {
  std::vector<WordsCase> cases;

  {  // The file ends inside track 1's last record: no track lies past it.
    Bytes cut = buildDisk(plainDisk(2));
    // 2864 - 100 = 2764. Track 1's fourth record starts at 1776 + 3 * 272 = 2592 and its data at
    // 2608, so 156 of its 256 data bytes are left.
    cut.resize(cut.size() - 100);
    cases.push_back({"cut in a record",
                     cut,
                     0,
                     {
                         "disk-truncated: the size field says 2864 bytes, but the file holds 2764 "
                         "bytes from the disk's start",
                         "record-truncated: track 1: 1 record is cut short by the end of the file",
                     }});
  }
  {  // The file ends where track 2 starts: tracks 2 and 3 lie past it.
    Bytes cut = buildDisk(plainDisk(4));
    // Track 2 starts at 2864, just where the file now ends, and a track that starts at the end
    // already counts as past it. The size field was written before the cut and still says 5040.
    cut.resize(plainTrackStart(2));
    cases.push_back(
        {"cut before two tracks",
         cut,
         0,
         {
             "disk-truncated: the size field says 5040 bytes, but the file holds 2864 bytes from "
             "the disk's start; tracks 2 to 3 (2) lie past the end of the file",
         }});
    Bytes one = buildDisk(plainDisk(2));
    // The same cut with one track lost, for the singular: 1776 bytes stay of the 2864 that the
    // size field says.
    one.resize(plainTrackStart(1));
    cases.push_back({"cut before one track",
                     one,
                     0,
                     {
                         "disk-truncated: the size field says 2864 bytes, but the file holds 1776 "
                         "bytes from the disk's start; track 1 lies past the end of the file",
                     }});
  }
  {
    DiskLayout zero = plainDisk(1);
    // With no usable size, the end of the file takes its place: 688 + 1088 = 1776 bytes, the
    // number in the sentence.
    zero.sizeField = 0;
    cases.push_back(
        {"size field 0",
         buildDisk(zero),
         0,
         {
             "size-field-invalid: the size field says 0, less than the 688-byte header: the disk "
             "ends the chain and is taken to run to the end of the file (1776 bytes)",
         }});
    DiskLayout large = plainDisk(1);
    // 2^31 is the lowest value that is too large, so this case stands right on the limit.
    large.sizeField = 0x80000000u;
    cases.push_back({"size field 2^31",
                     buildDisk(large),
                     0,
                     {
                         "size-field-too-large: the size field says 2147483648, 2^31 or more: no "
                         "track can be reached, so every track is taken as absent",
                     }});
  }
  {  // Track 0's records are stored last and run past the size field; the
     // last track's end within it.
    DiskLayout swapped;
    // These four records are stored first, at 688, but the swapped entries below make them track
    // 1, hence H 1; the single record stored after them at 1776 becomes track 0, hence H 0. The
    // identifiers fit the entries, not the places in this layout.
    swapped.tracks[0] = records(4, 0, 1);
    swapped.tracks[1] = records(1, 0, 0);
    swapped.trackOffsetOverrides = {{0, plainTrackStart(1)}, {1, plainTrackStart(0)}};
    // 1776 + 100 = 1876, while the one record at 1776 runs to 1776 + 272 = 2048: that is 172 bytes
    // past the size field. Track 0 still starts inside the disk, so the finding is about the size
    // field and not about a track outside it.
    swapped.sizeField = plainTrackStart(1) + 100;
    cases.push_back(
        {"size field short of track 0",
         buildDisk(swapped),
         0,
         {
             "size-field-short: the size field says 1876, but the records run 172 bytes past it",
         }});
  }
  // A table of 160 entries ends at 32 + 160 * 4 = 672, which is 16 bytes before the usual 688.
  // Those 16 bytes are what entries 160 to 163 would be read from.
  cases.push_back({"short header",
                   withShortHeader(plainDisk(2)),
                   0,
                   {
                       "short-header: the first track starts at 672: the header has a table of 160 "
                       "tracks, and entries 160 to 163 are track data",
                   }});
  {
    DiskLayout outside = plainDisk(2);
    // Offsets 100 and 1 lie below 688, inside the header; the other three lie above the size
    // field's 2864. The two causes share one code but are told apart, each with its own range of
    // tracks.
    outside.trackOffsetOverrides = {{2, 100}, {3, 1}, {5, 50000}, {6, 60000}, {7, 70000}};
    cases.push_back(
        {"tracks outside the disk",
         buildDisk(outside),
         0,
         {
             "track-outside-disk: tracks 2 to 3 (2): their offsets point into the disk header",
             "track-outside-disk: tracks 5 to 7 (3): their offsets point past the disk's size "
             "field (2864)",
         }});
    DiskLayout pastSize = plainDisk(2);
    // For a single track the sentence quotes the offset itself, which the one for several tracks
    // leaves out.
    pastSize.trackOffsetOverrides = {{5, 50000}};
    cases.push_back({"one past the size field",
                     buildDisk(pastSize),
                     0,
                     {
                         "track-outside-disk: track 5: its offset 50000 points past the disk's "
                         "size field (2864)",
                     }});
    DiskLayout pastEnd = plainDisk(2);
    // A size field of 0 makes the file's end the limit, so the same offsets are now told as past
    // the end of the file. The size field's own finding comes along in both cases below.
    pastEnd.sizeField = 0;
    pastEnd.trackOffsetOverrides = {{5, 50000}, {6, 60000}};
    cases.push_back(
        {"past the file's end",
         buildDisk(pastEnd),
         0,
         {
             "size-field-invalid: the size field says 0, less than the 688-byte header: the disk "
             "ends the chain and is taken to run to the end of the file (2864 bytes)",
             "track-outside-disk: tracks 5 to 6 (2): their offsets point past the end of the file",
         }});
    // This assignment replaces the whole set of overrides, so track 6's entry is gone and track 5
    // is alone, for the singular.
    pastEnd.trackOffsetOverrides = {{5, 50000}};
    cases.push_back(
        {"one past the file's end",
         buildDisk(pastEnd),
         0,
         {
             "size-field-invalid: the size field says 0, less than the 688-byte header: the disk "
             "ends the chain and is taken to run to the end of the file (2864 bytes)",
             "track-outside-disk: track 5: its offset 50000 points past the end of the file",
         }});
  }
  {
    DiskLayout media = plainDisk(2);
    // The tracks stay 4 x 256 bytes, a 2D layout; only the header's media byte claims 2HD.
    media.media = 0x20;
    cases.push_back({"media byte",
                     buildDisk(media),
                     0,
                     {
                         "media-mismatch: the media byte says 2HD, but the tracks are laid out as "
                         "2D (1 cylinder, 2 heads, 4 x 256 bytes)",
                     }});
  }
  {
    DiskLayout ids = plainDisk(6);
    // Track 3 means C 1 H 1, so only the cylinder is wrong here; the sentence for one track still
    // gives both numbers.
    ids.tracks[3] = records(4, 7, 1);
    cases.push_back(
        {"one track's ids",
         buildDisk(ids),
         0,
         {
             "id-mismatch: track 3: the records say C 7 H 1, where the track index means C 1 H 1",
         }});
    // Track 5 means C 2 H 1, and here both numbers are wrong. Track 4 between them is sound, so
    // the range reads 3 to 5 but the count in brackets is 2; the example quoted is the first
    // track's.
    ids.tracks[5] = records(4, 9, 0);
    cases.push_back({"two tracks' ids",
                     buildDisk(ids),
                     0,
                     {
                         "id-mismatch: tracks 3 to 5 (2): the records name another cylinder or "
                         "head than the track index (track 3's records say C 7 H 1)",
                     }});
  }
  {  // Track 0's records disagree on the count; the walks of the last track
     // run to the disk's end short of the count.
    DiskLayout counts = plainDisk(3);
    // Only the third record says 5, so the track contradicts itself. That is another cause than a
    // count the walk doesn't reach, and it has its own sentence.
    counts.tracks[0][2].count = 5;
    counts.tracks[2] = records(1, 1, 0);
    // One record that counts 3, with nothing stored after it: the walk finds 1 and meets the
    // disk's end, which gives "1 was found".
    counts.tracks[2][0].count = 3;
    cases.push_back({"counts: disagree, one found",
                     buildDisk(counts),
                     0,
                     {
                         "count-mismatch: track 0: the records disagree on their count",
                         "count-mismatch: track 2: the records count 3 but 1 was found",
                     }});
    counts.tracks[2] = records(2, 1, 0);
    // Both records must say the same count, or track 2 would be told as disagreeing too. Track 0
    // keeps its disagreement from the case before.
    for (SectorRecord& record : counts.tracks[2]) record.count = 4;
    cases.push_back({"counts: disagree, two found",
                     buildDisk(counts),
                     0,
                     {
                         "count-mismatch: track 0: the records disagree on their count",
                         "count-mismatch: track 2: the records count 4 but 2 were found",
                     }});
  }
  {  // Two tracks short of their count: track 1's walk ends at track 2's
     // first record, which counts 0.
    DiskLayout fewer = plainDisk(4);
    // The walk reads on past the track's own four records in search of six, so what is stored next
    // decides where it ends.
    for (SectorRecord& record : fewer.tracks[1]) record.count = 6;
    fewer.tracks[2] = records(1, 1, 0);
    // A count of 0 stops track 1's walk after 4 records, as the sentence says. Track 2 itself
    // isn't among the tracks told, so the range 1 to 3 counts 2.
    fewer.tracks[2][0].count = 0;
    fewer.tracks[3] = records(2, 1, 1);
    for (SectorRecord& record : fewer.tracks[3]) record.count = 3;
    cases.push_back({"counts: two tracks short",
                     buildDisk(fewer),
                     0,
                     {
                         "count-mismatch: tracks 1 to 3 (2): fewer records than their count says "
                         "(track 1: 6 counted, 4 found)",
                     }});
  }
  // 16 x 256 bytes marked FM (density byte 0x40) on a 2D disk: 4,096 bytes
  // of data and 160 of marks and CRCs, where an FM track of 2D carries 3,125
  // a turn.
  addOneThenTwo(
      cases, "FM tracks too full", [](SectorRecord& record) { record.density = 0x40; },
      "fm-overfull: track 1: marked FM (density 0x40), but its records hold 4256 bytes with "
      "their marks and CRCs, more than the 3125 bytes that an FM track of a 2D disk carries in a "
      "turn",
      "fm-overfull: tracks 0 to 1 (2): marked FM (density 0x40), but they hold more than the 3125 "
      "bytes that an FM track of a 2D disk carries in a turn (track 0's records: 4256 bytes with "
      "their marks and CRCs)");
  {
    // After cylinders 0 and 1, track 4 (C 2 H 0) of three records, each
    // with the deleted-data mark (0x10) and the status 0x10.
    DiskLayout filler = plainDisk(4);
    // Track 4 comes after the four plain tracks, so it is the first track beyond the disk's 2
    // cylinders. Its marks are told within the filler-track sentence, and no separate deleted-data
    // finding is expected.
    filler.tracks[4] = changedRecords(
        3, 2, 0, [](SectorRecord& record) { record.deleted = record.status = 0x10; });
    cases.push_back(
        {"a filler track",
         buildDisk(filler),
         0,
         {"filler-track: track 4: C 2 H 0 is a filler track beyond the disk's 2 cylinders, 3 "
          "records of 256 bytes, each with the deleted-data mark; it is left out of the layout"}});
  }
  // 16 records counting 0x1000 (bytes 4 and 5 hold 0x00 0x10).
  addOneThenTwo(
      cases, "counts swapped", [](SectorRecord& record) { record.count = 0x1000; },
      "count-swapped: track 1: the records count 4096 (0x1000), which is 16 with its two bytes "
      "swapped, as an old converter wrote it; read as 16",
      "count-swapped: tracks 0 to 1 (2): the records' counts have their two bytes swapped, as an "
      "old converter wrote them, and are read so (track 0: 0x1000 read as 16)");
  {
    // The entry of track 5, then of tracks 2 to 163, written 0xFFFFFFFF.
    DiskLayout allOnes = plainDisk(2);
    // As an offset this would lie far past the size field, yet it must be told as an unused entry
    // and not as track-outside-disk.
    allOnes.trackOffsetOverrides[5] = 0xFFFFFFFFu;
    cases.push_back({"one entry of 0xFFFFFFFF",
                     buildDisk(allOnes),
                     0,
                     {"unused-ffffffff: track 5: its entry holds 0xFFFFFFFF, which the writer "
                      "meant as an unused entry, as 0"}});
    // From track 2, the first without records, to 163, the last entry of the table: 162 entries,
    // track 5's among them.
    for (int track = 2; track < 164; ++track) allOnes.trackOffsetOverrides[track] = 0xFFFFFFFFu;
    cases.push_back({"entries of 0xFFFFFFFF",
                     buildDisk(allOnes),
                     0,
                     {"unused-ffffffff: tracks 2 to 163 (162): their entries hold 0xFFFFFFFF, "
                      "which the writer meant as an unused entry, as 0"}});
  }
  // The added table takes 164 * 4 = 656 bytes, so the header runs from 688 (0x2B0) on to 1344
  // (0x540).
  cases.push_back({"a raw-track table",
                   withRawTrackTable(plainDisk(2), {}),
                   0,
                   {"raw-track-table: the header's byte 0x11 is 0x10: its writer added a table of "
                    "164 raw-track offsets at 0x2B0, so that the header runs to 0x540, where the "
                    "track data starts"}});
  {
    // A 1.44 MB disk's tracks (2HD, 18 x 512 bytes): byte 0x0D of every
    // record header 0x01 on tracks 0 and 1, 0x02 on track 2.
    DiskLayout wide;
    // The 2HD media byte fits the 18 x 512 layout; without it a media-mismatch would be told as
    // well.
    wide.media = 0x20;
    for (int t = 0; t < 3; ++t) {
      for (int r = 1; r <= 18; ++r) {
        wide.tracks[t].push_back({static_cast<std::uint8_t>(t / 2),
                                  static_cast<std::uint8_t>(t % 2),
                                  static_cast<std::uint8_t>(r),
                                  2,
                                  Bytes(512, 0),
                                  {},
                                  {}});
      }
    }
    Bytes rpm = buildDisk(wide);
    // N 2 gives 512 data bytes, so the records lie 528 bytes apart, not kRecordBytes.
    constexpr std::size_t kWideRecord = 16 + 512;
    for (std::size_t k = 0; k < 3 * 18; ++k) {
      // The flag is written into the built bytes. The records lie one after another in track
      // order, so record k belongs to track k / 18: k below 36 is tracks 0 and 1, and the rest is
      // track 2. Two values make two findings, one in the plural and one in the singular.
      rpm[kHeaderBytes + k * kWideRecord + d88::format::kRpmFlagOffset] = k < 2 * 18 ? 0x01 : 0x02;
    }
    cases.push_back({"the rpm flag",
                     rpm,
                     0,
                     {"rpm-flag: tracks 0 to 1 (2): the records hold the flag that writers of 1.44 "
                      "MB disks set at byte 0x0D to tell 300 rpm from 360 rpm (track 0's: 0x01)",
                      "rpm-flag: track 2: the records hold 0x02 at byte 0x0D, the flag that "
                      "writers of 1.44 MB disks set there to tell 300 rpm from 360 rpm"}});
  }
  // The sentences come in the inspector's order, not in that in which recordsDamaged() sets the
  // damage.
  cases.push_back({"one record each",
                   recordsDamaged(1),
                   0,
                   {
                       "length-mismatch: track 1: 1 record has a data length other than 128 << N",
                       "duplicate-sector: track 0: 1 record repeats the C H R N of an earlier one",
                       "crc-error: track 1: 1 record has a CRC-error status (0xA0 or 0xB0)",
                       "missing-mark: track 0: 1 record has a missing-mark status (0xE0 or 0xF0)",
                       "deleted-data: track 0: 1 record carries the deleted-data mark",
                   }});
  cases.push_back({"two records each",
                   recordsDamaged(2),
                   0,
                   {
                       "length-mismatch: track 1: 2 records have a data length other than 128 << N",
                       "duplicate-sector: track 0: 2 records repeat the C H R N of an earlier one",
                       "crc-error: track 1: 2 records have a CRC-error status (0xA0 or 0xB0)",
                       "missing-mark: track 0: 2 records have a missing-mark status (0xE0 or 0xF0)",
                       "deleted-data: track 0: 2 records carry the deleted-data mark",
                   }});
  {
    const Bytes disk = buildDisk(plainDisk(1));
    Bytes one = disk;
    // The disk is 1776 bytes long, so the extra byte lies at offset 1776, the offset told. It
    // belongs to the chain and not to the disk, and is told because disk 0 is also the last disk.
    one.push_back(0);
    cases.push_back({"a byte after the disk",
                     one,
                     0,
                     {
                         "trailing-bytes: 1 byte after the last disk, from offset 1776, is no disk",
                     }});
    Bytes some = disk;
    // Growing the copy fills it with ten zero bytes, far fewer than a 688-byte header needs.
    some.resize(disk.size() + 10);
    cases.push_back(
        {"bytes after the disk",
         some,
         0,
         {
             "trailing-bytes: 10 bytes after the last disk, from offset 1776, are no disk",
         }});
    // A disk with no tracks is its 688-byte header alone, which keeps an image of 65 disks small.
    DiskLayout header;
    const Bytes empty = buildDisk(header);
    Bytes many;
    // One disk more than are looked at. The 64 before it take 64 * 688 = 44032 bytes, so the
    // sentence gives that offset and the 688 bytes of the last copy. The case names disk 63, the
    // last one looked at, because the chain's findings are added only there.
    for (int k = 0; k < d88::D88Image::kMaxDisks + 1; ++k)
      many.insert(many.end(), empty.begin(), empty.end());
    cases.push_back({"65 disks",
                     many,
                     d88::D88Image::kMaxDisks - 1,
                     {
                         "more-disks: the file goes on after the 64 disks that are looked at: 688 "
                         "more bytes from offset 44032",
                     }});
  }
  return cases;
}

TEST(FindingsWordsTest, EachFindingIsToldInItsSentence) {
  for (const WordsCase& c : wordsCases()) {
    // Names the case in every failure below, since all the cases run in one test.
    SCOPED_TRACE(c.name);
    d88::D88Image image;
    ASSERT_TRUE(image.openBytes(c.image.data(), c.image.size()));
    const DiskReport report = inspectDisk(image, c.disk);
    // Without a header that was read, the findings would say nothing about the case, so the test
    // stops here.
    ASSERT_TRUE(report.headerRead);
    // A copy, since the chain's findings are appended to it while the report itself is still
    // handed to chainFindings().
    std::vector<Finding> findings = report.findings;
    // What follows the last disk concerns the whole file, so it is told with that disk alone,
    // after the disk's own findings. Most cases hold a single disk, where disk 0 is the last.
    if (c.disk == image.diskCount() - 1) {
      for (const Finding& finding : chainFindings(image, &report)) findings.push_back(finding);
    }
    std::vector<std::string> told;
    for (const Finding& finding : findings)
      told.push_back(std::string(findingCodeName(finding.code)) + ": " + finding.message);
    // The whole lists are compared, so a missing, extra or reordered finding fails as surely as a
    // changed word.
    EXPECT_EQ(told, c.findings);
  }
}

TEST(FindingsWordsTest, WalksCutByTheMostRecordsReadAreNamed) {
  // Three tracks whose walks no count ends, over more records than are read.
  const Bytes bytes = runawayDisk(d88::SharedWalks::kMostRecords + 10, 3);
  // `bytes` stays alive until the end of the test, as the image is opened on its memory and
  // inspected afterwards.
  d88::D88Image image;
  ASSERT_TRUE(image.openBytes(bytes.data(), bytes.size()));
  const DiskReport report = inspectDisk(image, 0);
  std::vector<std::string> told;
  for (const Finding& finding : report.findings) {
    // Only the limit's finding is compared here; whatever else such a disk raises doesn't matter
    // to this test. The three tracks must share one sentence, so a finding for each track would
    // fail.
    if (finding.code == FindingCode::kRecordLimit) told.push_back(finding.message);
  }
  EXPECT_EQ(told, std::vector<std::string>{
                      "tracks 0 to 2 (3): their walks stop where the disk's walks reach 1048576 "
                      "records, the most that are read of one disk; no disk holds so many, and "
                      "what lies beyond is not read"});
}

}  // namespace
