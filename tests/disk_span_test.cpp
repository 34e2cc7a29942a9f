// Where each disk of a chain ends as d88info finds it (the span its stored
// checksums cover) and which table entries are tracks, on the edges that
// some writers' images reach: a size field of 0, a disk in the middle of a
// chain whose records run past its size field, a disk that is its header
// alone, a table entry that leaves room for exactly one record header.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "inspect/digest.h"
#include "inspect/disk_report.h"

namespace {

constexpr std::uint32_t kHeaderBytes = 688;

// A one-sided disk (media 1D) of one track of `records` records of 256 bytes.
DiskLayout oneTrackDisk(int records) {
  DiskLayout disk;
  disk.media = 0x30;
  for (int r = 1; r <= records; ++r) {
    disk.tracks[0].push_back(
        {0, 0, static_cast<std::uint8_t>(r), 1, Bytes(256, static_cast<std::uint8_t>(r)), {}, {}});
  }
  return disk;
}

std::string crc32Of(const Bytes& bytes, std::size_t from, std::size_t to) {
  Digest digest({DigestKind::kCrc32});
  digest.add(bytes.data() + from, to - from);
  return digest.hex(DigestKind::kCrc32);
}

struct SpanCase {
  const char* name;
  Bytes image;
  std::vector<std::int64_t> spanEnds;  // of each disk of the chain
  std::vector<std::string> codes;      // of each disk's findings, joined by spaces
  // How the walk of each disk's track 0 ends, where the case says.
  std::vector<d88::TrackEnd> trackZeroEnds = {};
};

std::string codesOf(const DiskReport& report) {
  std::string codes;
  for (const Finding& finding : report.findings)
    codes += (codes.empty() ? "" : " ") + std::string(findingCodeName(finding.code));
  return codes;
}

std::vector<SpanCase> spanCases() {
  std::vector<SpanCase> cases;
  const Bytes plain = buildDisk(oneTrackDisk(2));
  const auto plainSize = static_cast<std::int64_t>(plain.size());
  {  // A size field of 0 ends the chain: the disk runs to the end of the file.
    DiskLayout zero = oneTrackDisk(2);
    zero.sizeField = 0;
    Bytes image = buildDisk(zero);
    image.resize(image.size() + 100, 0xAA);
    cases.push_back({"size field 0", image, {plainSize + 100}, {"size-field-invalid"}});
  }
  {  // The first disk's last record claims 512 bytes: it runs 256 bytes into
     // the second disk, where the first disk's span and its walks still end.
    DiskLayout over = oneTrackDisk(2);
    over.tracks[0][1].dataLength = 512;
    // Their count of 4 is no end: the walk ends at the second disk's start.
    for (SectorRecord& record : over.tracks[0]) record.count = 4;
    const Bytes image = buildChain({over, oneTrackDisk(2)});
    cases.push_back({"mid-chain disk past its size field",
                     image,
                     {plainSize, 2 * plainSize},
                     {"size-field-short count-mismatch length-mismatch", ""},
                     {d88::TrackEnd::kDiskEnd, d88::TrackEnd::kCountReached}});
    // The last disk's span ends where its records do.
    DiskLayout shortField = oneTrackDisk(2);
    shortField.sizeField = static_cast<std::uint32_t>(plainSize - 100);
    const Bytes last = buildChain({oneTrackDisk(2), shortField});
    cases.push_back({"last disk past its size field",
                     last,
                     {plainSize, 2 * plainSize},
                     {"", "size-field-short"}});
  }
  {  // A disk that is its header alone is a disk, and the chain goes on.
    DiskLayout header;
    header.media = 0x30;
    const Bytes image = buildChain({header, oneTrackDisk(2), header});
    cases.push_back({"header-only disks",
                     image,
                     {kHeaderBytes, kHeaderBytes + plainSize, 2 * kHeaderBytes + plainSize},
                     {"", "", ""}});
  }
  return cases;
}

TEST(DiskSpanTest, EachDiskSpansWhatItsSizeFieldAndRecordsSay) {
  for (const SpanCase& c : spanCases()) {
    SCOPED_TRACE(c.name);
    d88::D88Image image;
    ASSERT_TRUE(image.openBytes(c.image.data(), c.image.size()));
    ASSERT_EQ(image.diskCount(), static_cast<int>(c.spanEnds.size()));
    std::int64_t start = 0;
    for (int disk = 0; disk < image.diskCount(); ++disk) {
      SCOPED_TRACE("disk " + std::to_string(disk));
      const DiskReport report = inspectDisk(image, disk);
      ASSERT_TRUE(report.headerRead);
      EXPECT_EQ(report.fileOffset, start);
      const std::int64_t end = c.spanEnds[static_cast<std::size_t>(disk)];
      EXPECT_EQ(report.spanEnd, end);
      EXPECT_EQ(report.fingerprint.crc32,
                crc32Of(c.image, static_cast<std::size_t>(start), static_cast<std::size_t>(end)));
      EXPECT_EQ(codesOf(report), c.codes[static_cast<std::size_t>(disk)]);
      if (!c.trackZeroEnds.empty()) {
        const TrackSummary* track = findTrack(report, 0);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->end, c.trackZeroEnds[static_cast<std::size_t>(disk)]);
      }
      start = end;
    }
  }
}

// A table entry is a track when a record header fits between it and the
// disk's end; one byte less and the entry is unused, as writers that fill
// unused entries with the disk's size leave them.
TEST(DiskSpanTest, AnEntryWithRoomForOneRecordHeaderIsATrack) {
  for (const std::uint32_t room : {16u, 15u, 0u}) {
    SCOPED_TRACE(std::to_string(room) + " bytes of room");
    DiskLayout disk = oneTrackDisk(2);
    const auto size = static_cast<std::uint32_t>(buildDisk(disk).size());
    disk.trackOffsetOverrides[1] = size - room;
    const Bytes bytes = buildDisk(disk);
    d88::D88Image image;
    ASSERT_TRUE(image.openBytes(bytes.data(), bytes.size()));
    const DiskReport report = inspectDisk(image, 0);
    const bool track = room >= 16;
    EXPECT_EQ(report.presentTracks, track ? 2 : 1);
    EXPECT_EQ(report.unusedEntries, track ? 0 : 1);
    EXPECT_EQ(findTrack(report, 1) != nullptr, track);
  }
}

}  // namespace
