#include "d88/d88_image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "d88_builder.h"
#include "temp_dir.h"

namespace {

constexpr int kHeader = d88::D88Image::kDiskHeaderSize;

Bytes filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

SectorRecord sector(std::uint8_t c, std::uint8_t h, std::uint8_t r, std::uint8_t n, Bytes data) {
  SectorRecord record;
  record.c = c;
  record.h = h;
  record.r = r;
  record.n = n;
  record.data = std::move(data);
  return record;
}

// A disk whose track 0 holds the given records.
DiskLayout diskWithTrack0(std::vector<SectorRecord> records) {
  DiskLayout disk;
  disk.tracks[0] = std::move(records);
  return disk;
}

// Opens images from memory, as most tests here are about the format; the
// tests about files write them to a temporary file.
class D88ImageTest : public ::testing::Test {
 protected:
  void openImage(const Bytes& bytes) {
    image.open(nullptr);  // the image may still point at the old bytes
    memory = bytes;
    ASSERT_TRUE(image.openBytes(memory.data(), memory.size()));
  }
  void openAndSelect(const Bytes& bytes) {
    openImage(bytes);
    ASSERT_TRUE(image.selectDisk(0));
  }
  void openFile(const Bytes& bytes) {
    writeFile(path, bytes);
    ASSERT_TRUE(image.open(path.c_str()));
  }

  Bytes memory;
  TempDir dir;
  std::string path = dir.file("image.d88");
  d88::D88Image image;
};

// --- The disk chain ---------------------------------------------------------

struct ChainCase {
  const char* label;
  Bytes file;
  std::vector<int> expectedOffsets;
};

Bytes headerWithSize(std::uint32_t size, std::size_t fileLength = kHeader) {
  Bytes bytes(fileLength, 0);
  putFixed32(bytes, kDiskSizeField, size);
  return bytes;
}

Bytes chainOf(int disks) {
  return buildChain(std::vector<DiskLayout>(static_cast<std::size_t>(disks)));
}

std::vector<int> offsetsEvery(int step, int count) {
  std::vector<int> offsets;
  for (int i = 0; i < count; ++i) offsets.push_back(i * step);
  return offsets;
}

TEST_F(D88ImageTest, WalksTheChainOfDiskHeaders) {
  Bytes truncatedSecond = chainOf(2);
  truncatedSecond.resize(2 * kHeader - 1);
  const ChainCase cases[] = {
      {"empty file", {}, {}},
      {"687 bytes", Bytes(kHeader - 1, 0), {}},
      {"one disk, size is the file length", chainOf(1), {0}},
      {"three disks", chainOf(3), {0, kHeader, 2 * kHeader}},
      {"second header cut short", truncatedSecond, {0}},
      {"more than 64 disks", chainOf(70), offsetsEvery(kHeader, 64)},
      // A size below the header's own would find the same header again.
      {"size 0 ends the chain", headerWithSize(0, 3 * kHeader), {0}},
      {"size 687 ends the chain", headerWithSize(kHeader - 1, 3 * kHeader), {0}},
      {"size past 2^31 - 1 ends the chain", headerWithSize(0x80000000u, 2 * kHeader), {0}},
      {"size larger than the file", headerWithSize(100000), {0}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.label);
    openImage(c.file);
    ASSERT_EQ(image.diskCount(), static_cast<int>(c.expectedOffsets.size()));
    for (std::size_t i = 0; i < c.expectedOffsets.size(); ++i) {
      EXPECT_EQ(image.diskFileOffset(static_cast<int>(i)), c.expectedOffsets[i]) << i;
      ASSERT_TRUE(image.selectDisk(static_cast<int>(i)));
    }
    EXPECT_FALSE(image.selectDisk(image.diskCount()));
  }
}

// The second disk starts just below 2^31 - 1, and the third would start past
// it: a whole header is there, in a sparse file of a little over 2 GiB, but
// it can't be reached with the offsets the reader holds.
TEST_F(D88ImageTest, DiskThatWouldStartPast2GiBEndsTheChain) {
  constexpr std::uint32_t kSecondDisk = 0x7FFFF000u;
  constexpr std::uint32_t kSecondSize = 0x2000u;
  {
    std::ofstream file(path, std::ios::binary);
    Bytes header = headerWithSize(kSecondDisk);
    file.write(reinterpret_cast<const char*>(header.data()), kHeader);
    header = headerWithSize(kSecondSize);
    file.seekp(kSecondDisk);
    file.write(reinterpret_cast<const char*>(header.data()), kHeader);
    header = headerWithSize(kHeader);
    file.seekp(std::streamoff{kSecondDisk} + kSecondSize);
    file.write(reinterpret_cast<const char*>(header.data()), kHeader);
    ASSERT_TRUE(file.good()) << "a sparse file of 2 GiB can't be written here";
  }
  ASSERT_TRUE(image.open(path.c_str()));
  ASSERT_EQ(image.diskCount(), 2);
  EXPECT_EQ(image.diskFileOffset(1), static_cast<int>(kSecondDisk));
  EXPECT_TRUE(image.selectDisk(1));
  EXPECT_EQ(image.diskSizeField(), kSecondSize);
}

TEST_F(D88ImageTest, DisksAreSelectedAtTheirChainOffsets) {
  DiskLayout first = diskWithTrack0({sector(0, 0, 1, 1, filled(256, 0x11))});
  first.name = "FIRST";
  DiskLayout second = diskWithTrack0({sector(0, 0, 1, 1, filled(256, 0x22))});
  second.name = "SECOND";
  second.media = 0x20;
  second.sizeField = kHeader + 16 + 256;
  openImage(buildChain({first, second}));
  ASSERT_EQ(image.diskCount(), 2);
  const int secondOffset = static_cast<int>(buildDisk(first).size());
  EXPECT_EQ(image.diskFileOffset(0), 0);
  EXPECT_EQ(image.diskFileOffset(1), secondOffset);
  EXPECT_EQ(image.diskFileOffset(2), -1);
  EXPECT_EQ(image.diskFileOffset(-1), -1);

  Bytes data(256);
  ASSERT_TRUE(image.selectDisk(1));
  EXPECT_STREQ(image.diskName(), "SECOND");
  EXPECT_EQ(image.mediaType(), 0x20);
  EXPECT_EQ(image.diskSizeField(), std::uint32_t{kHeader + 16 + 256});
  EXPECT_TRUE(image.trackPresent(0));
  EXPECT_FALSE(image.trackPresent(1));  // a table entry of 0
  EXPECT_FALSE(image.trackPresent(d88::D88Image::kTrackCount));
  ASSERT_EQ(image.readSector(0, 0, 0, 1, 1, data.data(), 256), 256);
  EXPECT_EQ(data, filled(256, 0x22));

  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_STREQ(image.diskName(), "FIRST");
  EXPECT_EQ(image.mediaType(), 0);
  ASSERT_EQ(image.readSector(0, 0, 0, 1, 1, data.data(), 256), 256);
  EXPECT_EQ(data, filled(256, 0x11));
}

// --- Selection and the object's lifecycle -----------------------------------

TEST_F(D88ImageTest, NameStopsAtTheFirstZeroOrAfterSixteenBytes) {
  Bytes disk = buildDisk(DiskLayout{});
  const std::string sixteen = "ABCDEFGHIJKLMNOP";
  std::copy(sixteen.begin(), sixteen.end(), disk.begin());
  disk[16] = 'Q';  // the byte after the name field is no part of it
  openAndSelect(disk);
  EXPECT_STREQ(image.diskName(), "ABCDEFGHIJKLMNOP");

  disk[5] = 0;
  openAndSelect(disk);
  EXPECT_STREQ(image.diskName(), "ABCDE");
}

TEST_F(D88ImageTest, FailedSelectionLeavesNoDiskSelected) {
  DiskLayout disk = diskWithTrack0({sector(0, 0, 1, 1, filled(256, 7))});
  disk.name = "DISK";
  disk.media = 0x10;
  openAndSelect(buildDisk(disk));
  Bytes data(256);
  for (int index : {-1, 1}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(image.selectDisk(0));
    EXPECT_FALSE(image.selectDisk(index));
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, data.data(), 256), 0);
  }
}

TEST_F(D88ImageTest, HeaderThatCanNoLongerBeReadClearsTheSelection) {
  DiskLayout disk;
  disk.name = "GONE";
  openFile(buildDisk(disk));
  ASSERT_TRUE(image.selectDisk(0));
  std::filesystem::resize_file(path, kHeader - 1);
  EXPECT_FALSE(image.selectDisk(0));
  EXPECT_STREQ(image.diskName(), "");
  EXPECT_EQ(image.mediaType(), -1);
}

TEST_F(D88ImageTest, ClosingKeepsTheNameAndForgetsTheDisks) {
  DiskLayout disk;
  disk.name = "KEPT";
  disk.media = 0x20;
  openAndSelect(buildDisk(disk));
  EXPECT_TRUE(image.open(nullptr));
  EXPECT_STREQ(image.diskName(), "KEPT");
  EXPECT_EQ(image.mediaType(), -1);
  EXPECT_EQ(image.diskCount(), 0);
  // With no image open a selection fails and changes nothing.
  EXPECT_FALSE(image.selectDisk(0));
  EXPECT_STREQ(image.diskName(), "KEPT");
  EXPECT_TRUE(image.open(nullptr));
}

TEST_F(D88ImageTest, NewObjectAndFailedOpenHaveNothingToRead) {
  Bytes data(256, 0xAA);
  EXPECT_TRUE(image.open(nullptr));
  EXPECT_EQ(image.diskCount(), 0);
  EXPECT_EQ(image.mediaType(), -1);
  EXPECT_STREQ(image.diskName(), "");
  EXPECT_FALSE(image.selectDisk(0));
  EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, data.data(), 256), 0);
  EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, data.data(), 256), 0);
  EXPECT_EQ(image.readSectorIds(0, data.data(), 256), 0);

  openImage(buildDisk(diskWithTrack0({sector(0, 0, 1, 1, filled(256, 1))})));
  EXPECT_FALSE(image.open(dir.file("missing.d88").c_str()));
  EXPECT_EQ(image.diskCount(), 0);
  EXPECT_FALSE(image.selectDisk(0));
  EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, data.data(), 256), 0);
  EXPECT_EQ(data, filled(256, 0xAA));
}

TEST_F(D88ImageTest, PathThatIsNoSeekableFileDoesNotOpen) {
  const Bytes disk = buildDisk(DiskLayout{});
  std::vector<std::string> names = {"."};
  std::optional<FifoWriter> fifo;
  if (kHaveFifos) {
    fifo.emplace(dir.file("pipe.d88"), std::string(disk.begin(), disk.end()));
    names.push_back("pipe.d88");
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(image.open(dir.file(name).c_str()));
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_FALSE(image.selectDisk(0)) << "no image may be left open";
  }
}

TEST_F(D88ImageTest, OpeningAgainClosesTheImageThatWasOpen) {
  if (kOpenFilesDir == nullptr || !std::filesystem::exists(kOpenFilesDir)) {
    GTEST_SKIP() << "no list of this process's open files";
  }
  const std::filesystem::path fdDir = kOpenFilesDir;
  auto openFiles = [&] {
    auto entries = std::filesystem::directory_iterator(fdDir);
    return std::distance(begin(entries), end(entries));
  };
  writeFile(path, chainOf(2));
  ASSERT_TRUE(image.open(path.c_str()));
  const auto filesWithOneImage = openFiles();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(image.open(path.c_str()));
  EXPECT_EQ(openFiles(), filesWithOneImage);
  EXPECT_EQ(image.diskCount(), 2);
}

// --- Finding one sector -----------------------------------------------------

struct SectorCase {
  const char* label;
  std::vector<SectorRecord> track0;
  int track, c, h, r, n, maxBytes;
  Bytes expected;  // the bytes returned; its size is the expected result
};

SectorRecord withCount(SectorRecord record, std::uint16_t count) {
  record.count = count;
  return record;
}

TEST_F(D88ImageTest, FindsSectorsByTheirIdentifier) {
  const Bytes a = filled(256, 0xA1), b = filled(256, 0xB2);
  const SectorCase cases[] = {
      {"the first of two records with one identifier",
       {sector(0, 0, 3, 1, a), sector(0, 0, 3, 1, b)},
       0,
       0,
       0,
       3,
       1,
       256,
       a},
      {"a record after others",
       {sector(0, 0, 1, 1, a), sector(0, 0, 2, 1, b)},
       0,
       0,
       0,
       2,
       1,
       256,
       b},
      {"maxBytes below the data length",
       {sector(0, 0, 1, 1, a)},
       0,
       0,
       0,
       1,
       1,
       100,
       filled(100, 0xA1)},
      {"maxBytes above the data length", {sector(0, 0, 1, 1, a)}, 0, 0, 0, 1, 1, 4096, a},
      {"maxBytes 0", {sector(0, 0, 1, 1, a)}, 0, 0, 0, 1, 1, 0, {}},
      {"negative maxBytes", {sector(0, 0, 1, 1, a)}, 0, 0, 0, 1, 1, -1, {}},
      {"identifiers are all compared",
       {sector(1, 0, 1, 1, a), sector(0, 1, 1, 1, a), sector(0, 0, 2, 1, a), sector(0, 0, 1, 2, a)},
       0,
       0,
       0,
       1,
       1,
       256,
       {}},
      {"C 255 doesn't match -1", {sector(255, 0, 1, 1, a)}, 0, -1, 0, 1, 1, 256, {}},
      {"R 0 doesn't match 256", {sector(0, 0, 0, 1, a)}, 0, 0, 0, 256, 1, 256, {}},
      {"a count of 0 ends the search even on a match",
       {withCount(sector(0, 0, 1, 1, a), 0)},
       0,
       0,
       0,
       1,
       1,
       256,
       {}},
      {"the search ends after position count - 1",
       {withCount(sector(0, 0, 1, 1, a), 1), sector(0, 0, 2, 1, b)},
       0,
       0,
       0,
       2,
       1,
       256,
       {}},
      {"an absent track", {sector(0, 0, 1, 1, a)}, 1, 0, 0, 1, 1, 256, {}},
      {"track -1", {sector(0, 0, 1, 1, a)}, -1, 0, 0, 1, 1, 256, {}},
      {"track 164", {sector(0, 0, 1, 1, a)}, 164, 0, 0, 1, 1, 256, {}},
  };
  // The reader remembers the records of the track it searched last, so each
  // case is searched on a fresh selection, again, and after searches that
  // walked the track partly (its first record) or wholly (an identifier that
  // isn't there), on this track and on another.
  const struct {
    const char* label;
    int track, c, h, r, n;
  } earlier[] = {{"first", -1, 0, 0, 0, 0},
                 {"again", -2, 0, 0, 0, 0},
                 {"after the first record", 0, -2, 0, 0, 0},
                 {"after a whole walk", 0, 9, 9, 9, 9},
                 {"after another track", 2, 0, 0, 1, 1}};
  for (const SectorCase& c : cases) {
    SCOPED_TRACE(c.label);
    DiskLayout disk = diskWithTrack0(c.track0);
    disk.tracks[2] = {sector(0, 0, 1, 1, filled(256, 0x11))};
    openAndSelect(buildDisk(disk));
    for (const auto& before : earlier) {
      SCOPED_TRACE(before.label);
      Bytes dest(4096, 0xEE);
      if (before.track == -1) {
        ASSERT_TRUE(image.selectDisk(0));
      } else if (before.c == -2) {
        const SectorRecord& first = c.track0.front();
        image.readSector(0, first.c, first.h, first.r, first.n, dest.data(), 0);
      } else if (before.track >= 0) {
        image.readSector(before.track, before.c, before.h, before.r, before.n, dest.data(), 0);
      }
      const int got = image.readSector(c.track, c.c, c.h, c.r, c.n, dest.data(), c.maxBytes);
      ASSERT_EQ(got, static_cast<int>(c.expected.size()));
      EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), dest.begin()));
      EXPECT_EQ(dest[c.expected.size()], 0xEE) << "wrote past the returned bytes";
    }
  }
}

// What a search remembers of a track belongs to the disk selected and the
// image open: another disk, or another file at the same path, is read anew.
TEST_F(D88ImageTest, SearchesReadTheDiskSelectedNow) {
  auto diskOf = [](std::uint8_t fill) {
    return diskWithTrack0(
        {sector(0, 0, 1, 1, filled(256, 1)), sector(0, 0, 2, 1, filled(256, fill))});
  };
  openAndSelect(buildChain({diskOf(0xA0), diskOf(0xB0)}));
  Bytes dest(256);
  auto secondSectorByte = [&] {
    EXPECT_EQ(image.readSector(0, 0, 0, 2, 1, dest.data(), 256), 256);
    return dest[0];
  };
  EXPECT_EQ(secondSectorByte(), 0xA0);
  ASSERT_TRUE(image.selectDisk(1));
  EXPECT_EQ(secondSectorByte(), 0xB0);
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_EQ(secondSectorByte(), 0xA0);
  // Opening keeps the selection's header fields, so the disk at the same
  // offset is searched, here with R 2 further along its track.
  openImage(buildDisk(
      diskWithTrack0({sector(0, 0, 1, 1, filled(256, 1)), sector(0, 0, 3, 1, filled(256, 0xDD)),
                      sector(0, 0, 2, 1, filled(256, 0xC0))})));
  EXPECT_EQ(secondSectorByte(), 0xC0);
}

// A long track is searched through an index that grows as searches walk
// further: the first record of an identifier is found wherever its copies
// lie, whichever searches came before. The track's 300 records carry
// identifiers that are multiples of 85,229 (which fall into one bucket of a
// hash table of that many), each record's two data bytes its position.
struct DuplicateCase {
  const char* label;
  std::vector<int> positions;  // where one identifier lies; -1: nowhere
};

TEST_F(D88ImageTest, FindsTheFirstOfEachIdentifierOnALongTrack) {
  constexpr int kRecords = 300;
  constexpr std::uint32_t kSought = 0xFFFFFFFFu / 85229 * 85229;
  auto recordOf = [](std::uint32_t key, int position) {
    return sector(static_cast<std::uint8_t>(key >> 24), static_cast<std::uint8_t>(key >> 16),
                  static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key),
                  {static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(position >> 8)});
  };
  std::vector<int> everySeventh;
  for (int position = 20; position < kRecords; position += 7) everySeventh.push_back(position);
  const DuplicateCase cases[] = {
      {"twice among the first records", {3, 10}},
      {"among the first records and far on", {5, 200}},
      {"twice far on", {100, 250}},
      {"far on only", {299}},
      {"on every seventh record", everySeventh},
      {"nowhere", {-1}},
  };
  // Searches made before, on the fresh selection: none, the first record, an
  // identifier that no record has (the whole walk), one far on.
  const std::vector<int> before[] = {{}, {0}, {-1}, {260, 1}};
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<SectorRecord> records;
    for (int position = 0; position < kRecords; ++position) {
      const bool sought =
          std::find(c.positions.begin(), c.positions.end(), position) != c.positions.end();
      // Other identifiers go down from the sought one, so that a copy of the
      // sought one comes after records that sort before it.
      records.push_back(recordOf(sought ? kSought : kSought - 85229u * (position + 1), position));
    }
    openImage(buildDisk(diskWithTrack0(records)));
    for (const std::vector<int>& searches : before) {
      ASSERT_TRUE(image.selectDisk(0));
      Bytes dest(2);
      for (int position : searches) {
        const std::uint32_t key = position < 0 ? kSought + 1 : kSought - 85229u * (position + 1);
        image.readSector(0, key >> 24, key >> 16 & 0xFF, key >> 8 & 0xFF, key & 0xFF, dest.data(),
                         2);
      }
      const int got = image.readSector(0, kSought >> 24, kSought >> 16 & 0xFF, kSought >> 8 & 0xFF,
                                       kSought & 0xFF, dest.data(), 2);
      SCOPED_TRACE(::testing::Message() << searches.size() << " searches before");
      if (c.positions.front() < 0) {
        EXPECT_EQ(got, 0);
      } else {
        ASSERT_EQ(got, 2);
        EXPECT_EQ(dest[0] | dest[1] << 8, c.positions.front());
      }
    }
  }
}

// Tracks whose first records lie inside one another's walks: track 0 starts
// at record 0 of a run of ten, track 1 at record 2 and track 2 at record 7.
// Each record's data is its place in the run; R 1 is on records 1 and 3,
// R 2 on record 6 only. Record 4's count of 3 ends track 1's walk (its
// position there is 2) but not track 0's (position 4), and record 8's count
// of 9 ends track 0's walk (position 8); no count ends track 2's before the
// run does. Each case searches the tracks in its own order, so that what one
// track's search learnt is used, or must not be, by the next.
TEST_F(D88ImageTest, TracksThatStartInsideAnotherTracksWalkKeepTheirOwnWalk) {
  std::vector<SectorRecord> run;
  const std::uint8_t rOfRecord[] = {9, 1, 9, 1, 9, 9, 2, 9, 9, 3};
  for (int i = 0; i < 10; ++i) {
    SectorRecord record = sector(0, 0, rOfRecord[i], 0, {static_cast<std::uint8_t>(i)});
    record.count = i == 4 ? 3 : i == 8 ? 9 : 100;
    run.push_back(record);
  }
  DiskLayout layout = diskWithTrack0(run);
  constexpr int kRecordBytes = 16 + 1;
  layout.trackOffsetOverrides[1] = kHeader + 2 * kRecordBytes;
  layout.trackOffsetOverrides[2] = kHeader + 7 * kRecordBytes;
  struct Search {
    int track, r;
    int record;  // the record found, -1: none
  };
  const std::vector<Search> r1 = {{0, 1, 1}, {1, 1, 3}, {2, 1, -1}};
  const std::vector<Search> r2 = {{0, 2, 6}, {1, 2, -1}, {2, 2, -1}};
  const std::vector<Search> r3 = {{0, 3, -1}, {1, 3, -1}, {2, 3, 9}};
  std::vector<std::vector<Search>> orders;
  for (const auto& first : {r1, r2, r3}) {
    for (const auto& second : {r1, r2, r3}) {
      std::vector<Search> order = first;
      order.insert(order.end(), second.rbegin(), second.rend());
      orders.push_back(order);
    }
  }
  openImage(buildDisk(layout));
  for (const std::vector<Search>& order : orders) {
    ASSERT_TRUE(image.selectDisk(0));
    for (const Search& search : order) {
      SCOPED_TRACE(::testing::Message() << "track " << search.track << ", R " << search.r);
      std::uint8_t place = 0xFF;
      const int got = image.readSector(search.track, 0, 0, search.r, 0, &place, 1);
      EXPECT_EQ(got, search.record < 0 ? 0 : 1);
      if (search.record >= 0) {
        EXPECT_EQ(place, search.record);
      }
    }
  }
}

// Track 1 starts right after track 0's one record, at 688 + 16 + 256 = 960.
// Its entry may equal the size field, but not exceed it; a size field below
// the header's 688 bytes bounds nothing but the file.
TEST_F(D88ImageTest, TrackOffsetMayEqualTheDiskSizeButNotExceedIt) {
  DiskLayout disk = diskWithTrack0({sector(0, 0, 1, 1, filled(256, 5))});
  disk.tracks[1] = {sector(0, 1, 1, 1, filled(256, 6))};
  const std::uint32_t trackOffset = getFixed32(buildDisk(disk), kTrackTableField + 4);
  ASSERT_EQ(trackOffset, 960u);
  struct {
    std::uint32_t sizeField;
    int expected;
  } const cases[] = {{trackOffset, 256}, {trackOffset - 1, 0}, {0, 256}, {687, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizeField);
    DiskLayout sized = disk;
    sized.sizeField = c.sizeField;
    openAndSelect(buildDisk(sized));
    Bytes dest(256);
    EXPECT_EQ(image.readSector(1, 0, 1, 1, 1, dest.data(), 256), c.expected);
    EXPECT_EQ(image.trackPresent(1), c.expected > 0);
    EXPECT_EQ(image.diskExtent(), c.sizeField < 688 ? 1232 : c.sizeField);
  }
}

TEST_F(D88ImageTest, TrackOffsetOfTwoToThe31IsAbsent) {
  DiskLayout disk = diskWithTrack0({sector(0, 0, 1, 1, filled(256, 5))});
  disk.trackOffsetOverrides[0] = 0x80000000u;
  openAndSelect(buildDisk(disk));
  EXPECT_FALSE(image.trackPresent(0));
  Bytes dest(256);
  EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 0);
  EXPECT_EQ(image.readSectorIds(0, dest.data(), 256), 0);
}

TEST_F(D88ImageTest, DataCutShortByTheEndOfTheFileCountsOnlyWhatArrived) {
  Bytes disk = buildDisk(diskWithTrack0({sector(0, 0, 1, 1, filled(256, 0x5A))}));
  disk.resize(disk.size() - 56);
  openAndSelect(disk);
  Bytes dest(256, 0xEE);
  EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 200);
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 200), filled(200, 0x5A));
  EXPECT_EQ(Bytes(dest.begin() + 200, dest.end()), filled(56, 0xEE));
  EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 256), 0);
}

TEST_F(D88ImageTest, FileBytesAreReadAsStored) {
  const Bytes file = buildChain({diskWithTrack0({sector(0, 0, 1, 1, filled(256, 1))}),
                                 diskWithTrack0({sector(0, 0, 1, 1, filled(256, 2))})});
  openImage(file);
  const auto size = static_cast<std::int64_t>(file.size());
  const struct {
    std::int64_t offset;
    int count;
    int expected;
  } cases[] = {{0, 100, 100}, {size - 10, 100, 10}, {size, 5, 0},
               {-1, 5, 0},    {3, -1, 0},           {7, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    Bytes dest(101, 0xEE);
    ASSERT_EQ(image.readFileBytes(c.offset, dest.data(), c.count), c.expected);
    if (c.expected > 0) {
      EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + c.expected, file.begin() + c.offset));
    }
    EXPECT_EQ(dest[static_cast<std::size_t>(c.expected)], 0xEE);
  }
  image.open(nullptr);
  Bytes dest(4);
  EXPECT_EQ(image.readFileBytes(0, dest.data(), 4), 0);
}

// --- Runs of sectors --------------------------------------------------------

// Two tracks per cylinder, `sectorsPerTrack` sectors of 2^(7+n) bytes whose
// bytes hold their track index and R.
DiskLayout runDisk(int tracks, int sectorsPerTrack, std::uint8_t n = 1) {
  DiskLayout disk;
  for (int track = 0; track < tracks; ++track) {
    for (int r = 1; r <= sectorsPerTrack; ++r) {
      disk.tracks[track].push_back(
          sector(static_cast<std::uint8_t>(track / 2), static_cast<std::uint8_t>(track % 2),
                 static_cast<std::uint8_t>(r), n,
                 filled(128u << n, static_cast<std::uint8_t>(track * 16 + r))));
    }
  }
  return disk;
}

struct RunCase {
  const char* label;
  int track, c, h, r, totalBytes;
  std::vector<std::pair<int, int>> sectors;  // (track, R) of each step, in order
  int lastStepBytes;                         // bytes of the last step
};

TEST_F(D88ImageTest, RunsCrossTracksAtTheEndOfTheSectorRange) {
  openAndSelect(buildDisk(runDisk(6, 4)));
  image.setSectorRange(1, 4);
  const RunCase cases[] = {
      {"within a track", 0, 0, 0, 2, 512, {{0, 2}, {0, 3}}, 256},
      {"h 0 moves to h 1 of the same cylinder", 0, 0, 0, 3, 768, {{0, 3}, {0, 4}, {1, 1}}, 256},
      {"h 1 moves to h 0 of the next cylinder", 1, 0, 1, 4, 512, {{1, 4}, {2, 1}}, 256},
      {"a run that starts at the last sector", 2, 1, 0, 4, 256, {{2, 4}}, 256},
      {"a whole cylinder and more",
       2,
       1,
       0,
       1,
       9 * 256,
       {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 1}},
       256},
      {"a total that isn't a multiple of the sector", 0, 0, 0, 1, 300, {{0, 1}, {0, 2}}, 44},
      {"the run stops where the disk ends", 5, 2, 1, 3, 1024, {{5, 3}, {5, 4}}, 256},
      {"a run off its cylinder finds nothing", 0, 1, 0, 1, 256, {}, 0},
      {"totalBytes 0", 0, 0, 0, 1, 0, {}, 0},
      {"negative totalBytes", 0, 0, 0, 1, -256, {}, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes expected;
    for (auto [track, r] : c.sectors) {
      const Bytes data = filled(256, static_cast<std::uint8_t>(track * 16 + r));
      expected.insert(expected.end(), data.begin(), data.end());
    }
    if (!c.sectors.empty()) expected.resize(expected.size() - 256 + c.lastStepBytes);
    Bytes dest(4096, 0xEE);
    const int got = image.readSectors(c.track, c.c, c.h, c.r, 1, dest.data(), c.totalBytes);
    ASSERT_EQ(got, static_cast<int>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin()));
  }
}

TEST_F(D88ImageTest, ShortSectorStopsARunUnlessItFitsTheLastStep) {
  DiskLayout disk = runDisk(1, 4);
  disk.tracks[0][2].data.resize(128);  // R 3 holds half a sector
  openAndSelect(buildDisk(disk));
  image.setSectorRange(1, 4);
  Bytes dest(1024);
  EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 1024), 512);
  EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 512 + 128), 512 + 128);
  EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 512 + 129), 512);
}

TEST_F(D88ImageTest, SizeCodeOutsideTheRangeReadsNothing) {
  openAndSelect(buildDisk(runDisk(1, 4, 0)));
  Bytes dest(256, 0xEE);
  EXPECT_EQ(image.readSectors(0, 0, 0, 1, 0, dest.data(), 256), 256);
  dest.assign(256, 0xEE);
  for (int n : {-1, 24, 31, 1000}) {
    EXPECT_EQ(image.readSectors(0, 0, 0, 1, n, dest.data(), 256), 0) << n;
  }
  EXPECT_EQ(dest, filled(256, 0xEE));
}

TEST_F(D88ImageTest, SectorRangeSurvivesOpenSelectionAndClosing) {
  const Bytes file = buildDisk(runDisk(2, 4));
  writeFile(path, file);
  image.setSectorRange(1, 2);
  ASSERT_TRUE(image.open(path.c_str()));
  ASSERT_TRUE(image.selectDisk(0));
  ASSERT_TRUE(image.open(nullptr));
  ASSERT_TRUE(image.open(path.c_str()));
  ASSERT_TRUE(image.selectDisk(0));
  Bytes dest(768);
  ASSERT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 768), 768);
  EXPECT_EQ(dest[512], 1 * 16 + 1) << "the third sector is R 1 of track 1";
}

// Every truncation of a valid image: nothing crashes, and a run returns only
// bytes that really are the image's, up to the first sector cut short.
TEST_F(D88ImageTest, EveryTruncationReadsOnlyTheBytesPresent) {
  const Bytes full = buildDisk(runDisk(2, 4));
  constexpr int kRunBytes = 8 * 256;
  Bytes expected(kRunBytes);
  openAndSelect(full);
  image.setSectorRange(1, 4);
  ASSERT_EQ(image.readSectors(0, 0, 0, 1, 1, expected.data(), kRunBytes), kRunBytes);

  for (std::size_t length = 0; length < full.size(); length += 7) {
    SCOPED_TRACE(length);
    openImage(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
    image.selectDisk(0);
    Bytes dest(kRunBytes, 0);
    const int got = image.readSectors(0, 0, 0, 1, 1, dest.data(), kRunBytes);
    ASSERT_GE(got, 0);
    ASSERT_EQ(got % 256, 0);
    const std::size_t sectorsRead = static_cast<std::size_t>(got / 256);
    if (sectorsRead > 0) {
      ASSERT_LE(kHeader + sectorsRead * (16 + 256), length) << "counted bytes the file lacks";
    }
    EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + got, expected.begin()));
    Bytes ids(64 * 4);
    EXPECT_LE(image.readSectorIds(0, ids.data(), static_cast<int>(ids.size())), 16);
  }
}

// --- Listing a track's sector identifiers -----------------------------------

TEST_F(D88ImageTest, ListsSectorIdentifiersInFileOrder) {
  openAndSelect(buildDisk(
      diskWithTrack0({sector(0, 0, 3, 1, filled(256, 0)), sector(0, 0, 1, 1, filled(256, 0)),
                      sector(1, 1, 2, 0, filled(128, 0))})));
  const Bytes all = {0, 0, 3, 1, 0, 0, 1, 1, 1, 1, 2, 0};
  struct {
    int maxBytes;
    int expected;
  } const cases[] = {{64, 12}, {12, 12}, {8, 8}, {6, 4}, {4, 4}, {3, 0}, {0, 0}, {-4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxBytes);
    Bytes dest(64, 0xEE);
    ASSERT_EQ(image.readSectorIds(0, dest.data(), c.maxBytes), c.expected);
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + c.expected, dest.begin()));
    EXPECT_EQ(dest[static_cast<std::size_t>(c.expected)], 0xEE);
  }
}

TEST_F(D88ImageTest, CountOfZeroDoesNotEndTheListing) {
  // Track 0's records claim a count of 0, so the listing runs on into the
  // records of track 1 until one of them is at position count - 1.
  DiskLayout disk = diskWithTrack0({withCount(sector(0, 0, 1, 1, filled(256, 0)), 0),
                                    withCount(sector(0, 0, 2, 1, filled(256, 0)), 0)});
  disk.tracks[1] = {withCount(sector(0, 1, 9, 1, filled(256, 0)), 3),
                    sector(0, 1, 10, 1, filled(256, 0))};
  openAndSelect(buildDisk(disk));
  Bytes dest(64);
  ASSERT_EQ(image.readSectorIds(0, dest.data(), 64), 12);
  const Bytes expected = {0, 0, 1, 1, 0, 0, 2, 1, 0, 1, 9, 1};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin()));
}

}  // namespace

// A track's walk ends where the next disk's header starts: a table entry
// equal to the disk's size leads to no record of the next disk, though the
// header there would read as a record whose C H R N are the name's bytes
// 0..3 ("ABCD"), with a count of 0x4645 ("EF") and a data length of 0x504F
// ("OP").
TEST_F(D88ImageTest, RecordsEndWhereTheNextDiskStarts) {
  DiskLayout first = diskWithTrack0({sector(0, 0, 1, 1, filled(256, 1))});
  first.trackOffsetOverrides[1] = 688 + 16 + 256;  // the disk's size
  DiskLayout second = diskWithTrack0({sector(0, 0, 1, 1, filled(256, 2))});
  second.name = "ABCDEFGHIJKLMNOP";
  openAndSelect(buildChain({first, second}));
  Bytes dest(256);
  EXPECT_TRUE(image.trackPresent(1));
  EXPECT_EQ(image.readSector(1, 'A', 'B', 'C', 'D', dest.data(), 256), 0);
  EXPECT_EQ(image.readSectorIds(1, dest.data(), 256), 0);
  int visited = 0;
  EXPECT_EQ(image.walkTrack(1,
                            [&](const d88::TrackRecord&) {
                              ++visited;
                              return true;
                            }),
            d88::TrackEnd::kDiskEnd);
  EXPECT_EQ(visited, 0);
  // The chain's last disk reads on to the end of the file.
  ASSERT_TRUE(image.selectDisk(1));
  EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 256);
  EXPECT_EQ(dest[0], 2);
}

namespace {

// A walk that runs past 4 GiB: disk 1 starts at 2^31 - 1 with a size field
// of 0 (so its tracks may lie anywhere in the file), track 0 at 0x7FFFF000
// in it, that is at 0xFFFFEFFF. Its R 1 holds 65,535 bytes of data, so R 2
// lies at 0x1'0000'F00E, past 4 GiB; at 0xF00E, the same offset's low 32
// bits, lies an R 2 of other data inside disk 0. The file is sparse: only
// its headers and these records are written.
TEST_F(D88ImageTest, SearchFindsARecordPast4GiB) {
  constexpr std::int64_t kDisk1 = 0x7FFFFFFF;
  constexpr std::int64_t kTrack0 = kDisk1 + 0x7FFFF000;
  constexpr std::int64_t kRecord2 = kTrack0 + 16 + 65535;
  const auto recordOf = [](std::uint8_t r, std::uint16_t dataLength, std::uint8_t fill) {
    Bytes record(16 + (dataLength == 0xFFFF ? 0 : dataLength), fill);
    std::fill(record.begin(), record.begin() + 16, 0);
    record[2] = r;
    record[3] = 1;
    putFixed16(record, kSectorCountField, 16);
    putFixed16(record, kSectorDataLengthField, dataLength);
    return record;
  };
  const std::vector<std::pair<std::int64_t, Bytes>> pieces = {
      {0, headerWithSize(0x7FFFFFFF)},
      {kDisk1,
       [] {
         Bytes header = headerWithSize(0);
         putFixed32(header, kTrackTableField, 0x7FFFF000);
         return header;
       }()},
      {kTrack0, recordOf(1, 0xFFFF, 0)},
      {kRecord2, recordOf(2, 256, 'B')},
      {kRecord2 & 0xFFFFFFFF, recordOf(2, 256, 'Z')},
  };
  {
    std::ofstream file(path, std::ios::binary);
    for (const auto& [offset, bytes] : pieces) {
      file.seekp(offset);
      file.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    if (!file) GTEST_SKIP() << "no room for a sparse file of 4 GiB here";
  }
  ASSERT_TRUE(image.open(path.c_str()));
  ASSERT_EQ(image.diskCount(), 2);
  ASSERT_TRUE(image.selectDisk(1));
  Bytes data(256);
  d88::TrackRecord found;
  ASSERT_EQ(image.readSector(0, 0, 0, 2, 1, data.data(), 256, &found), 256);
  EXPECT_EQ(found.headerOffset, kRecord2);
  EXPECT_EQ(data, Bytes(256, 'B'));
}

// A track walked from a file and from memory: the records of three data
// lengths, the last one cut short by the end of the file, must come out the
// same, with the same end, and so must the sector list.
TEST_F(D88ImageTest, WalksAFileAsTheyWalkMemory) {
  Bytes bytes = buildDisk(
      diskWithTrack0({sector(0, 0, 1, 1, filled(256, 1)), sector(0, 0, 2, 0, filled(128, 2)),
                      sector(0, 0, 3, 2, filled(512, 3))}));
  bytes.resize(bytes.size() - 100);  // inside the third record's data
  using Seen = std::vector<std::tuple<int, std::int64_t, int>>;
  const auto walk = [&](Seen* seen, Bytes* ids) {
    const d88::TrackEnd end = image.walkTrack(0, [&](const d88::TrackRecord& record) {
      seen->emplace_back(record.r, record.headerOffset, record.dataPresent);
      return true;
    });
    ids->assign(64, 0);
    ids->resize(static_cast<std::size_t>(image.readSectorIds(0, ids->data(), 64)));
    return end;
  };
  openAndSelect(bytes);
  Seen fromMemory;
  Bytes memoryIds;
  const d88::TrackEnd memoryEnd = walk(&fromMemory, &memoryIds);
  EXPECT_EQ(fromMemory, (Seen{{1, 688, 256}, {2, 688 + 272, 128}, {3, 688 + 272 + 144, 412}}));
  EXPECT_EQ(memoryEnd, d88::TrackEnd::kCountReached);
  EXPECT_EQ(memoryIds, (Bytes{0, 0, 1, 1, 0, 0, 2, 0, 0, 0, 3, 2}));

  openFile(bytes);
  ASSERT_TRUE(image.selectDisk(0));
  Seen fromFile;
  Bytes fileIds;
  EXPECT_EQ(walk(&fromFile, &fileIds), memoryEnd);
  EXPECT_EQ(fromFile, fromMemory);
  EXPECT_EQ(fileIds, memoryIds);
}

// --- Walks that share records -----------------------------------------------

TEST_F(D88ImageTest, WalksOfADiskStopAtTheMostRecordsRead) {
  constexpr int kMost = d88::SharedWalks::kMostRecords;
  // Tracks 0..19 at records 0..19 of a run that no count ends, 1,000
  // records longer than the walks read; track 20 at a record past those,
  // track 21 at record 100, one that the walks read, given a count that
  // doesn't end its walk at once.
  Bytes bytes = runawayDisk(kMost + 1000, 20);
  putFixed32(bytes, kTrackTableField + 4 * 20, 688 + 16 * (kMost + 500));
  putFixed32(bytes, kTrackTableField + 4 * 21, 688 + 16 * 100);
  putFixed16(bytes, 688 + 16 * 100 + kSectorCountField, 65535);
  openAndSelect(bytes);
  std::vector<int> tracks(22);
  for (int t = 0; t < 22; ++t) tracks[t] = t;
  const d88::SharedWalks walks = image.walkTracks(tracks);
  EXPECT_EQ(walks.records.size(), static_cast<std::size_t>(kMost));
  for (int t = 0; t < 20; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(walks.walks[t].end, d88::TrackEnd::kRecordLimit);
    EXPECT_EQ(walks.walks[t].length, kMost - t);
  }
  EXPECT_EQ(walks.walks[20].end, d88::TrackEnd::kRecordLimit);
  EXPECT_EQ(walks.walks[20].length, 0);
  EXPECT_EQ(walks.walks[21].end, d88::TrackEnd::kRecordLimit);
  EXPECT_EQ(walks.walks[21].length, kMost - 100);
}

// A disk header of `size` bytes whose table holds `entries`, then raw record
// headers: each {offset from the disk, R, count, data length}.
struct RawRecord {
  int at, r, count, dataLength;
};
Bytes rawDisk(int size, const std::map<int, std::uint32_t>& entries,
              const std::vector<RawRecord>& records, int fileSize) {
  Bytes bytes(static_cast<std::size_t>(fileSize), 0);
  putFixed32(bytes, kDiskSizeField, static_cast<std::uint32_t>(size));
  for (const auto& [track, entry] : entries) putFixed32(bytes, kTrackTableField + 4 * track, entry);
  for (const RawRecord& record : records) {
    const auto at = static_cast<std::size_t>(record.at);
    bytes[at + 2] = static_cast<std::uint8_t>(record.r);
    bytes[at + 3] = 1;
    putFixed16(bytes, at + kSectorCountField, static_cast<std::uint16_t>(record.count));
    putFixed16(bytes, at + kSectorDataLengthField, static_cast<std::uint16_t>(record.dataLength));
  }
  return bytes;
}

struct SharedWalkCase {
  const char* label;
  Bytes file;
  int disk;
};

class SharedWalkTest : public D88ImageTest, public ::testing::WithParamInterface<SharedWalkCase> {
 protected:
  // Each track's walk, as walkTrack() and as walkTracks() see it: the
  // records' offsets, R and data present, then how it ended.
  using Walked = std::vector<std::tuple<std::int64_t, int, int>>;
  void expectSameWalks() {
    std::vector<int> all(d88::D88Image::kTrackCount);
    for (int track = 0; track < d88::D88Image::kTrackCount; ++track) all[track] = track;
    const d88::SharedWalks walks = image.walkTracks(all);
    std::set<std::int64_t> distinct;
    for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
      Walked alone;
      const d88::TrackEnd end = image.walkTrack(track, [&](const d88::TrackRecord& record) {
        alone.emplace_back(record.headerOffset, record.r, record.dataPresent);
        distinct.insert(record.headerOffset);
        return true;
      });
      const d88::SharedWalks::Walk& walk = walks.walks[track];
      Walked shared;
      int last = -1;
      for (int at = walk.first, i = 0; i < walk.length; ++i) {
        ASSERT_GE(at, 0) << "track " << track << " record " << i;
        const d88::TrackRecord record = walks.record(at);
        shared.emplace_back(record.headerOffset, record.r, record.dataPresent);
        last = at;
        at = walks.records[at].next;
      }
      EXPECT_EQ(walk.last, last) << "track " << track;
      EXPECT_EQ(shared, alone) << "track " << track;
      EXPECT_EQ(walk.end, end) << "track " << track;
    }
    // Each record is held once.
    EXPECT_EQ(walks.records.size(), distinct.size());
  }
};

TEST_P(SharedWalkTest, WalkEachTrackAsItsOwnWalkDoes) {
  const SharedWalkCase& c = GetParam();
  openImage(c.file);
  ASSERT_TRUE(image.selectDisk(c.disk));
  expectSameWalks();
  // A file is read through its stream, which walks that start before the
  // last one's records must position again.
  openFile(c.file);
  ASSERT_TRUE(image.selectDisk(c.disk));
  expectSameWalks();
}

Bytes sharedChain() {
  // Six records of 16 data bytes from 688, each 32 bytes on, counting 4.
  std::vector<RawRecord> records;
  for (int i = 0; i < 6; ++i) records.push_back({kHeader + 32 * i, i + 1, 4, 16});
  // Track 0 starts at the first record and visits 4; track 1 starts at the
  // second and visits 4, one past track 0's; track 2 at the fourth runs
  // into the file's end after the sixth; track 3 starts where track 1 does;
  // track 5 starts at the fifth, the record after track 0's last.
  return rawDisk(
      kHeader + 6 * 32,
      {{0, kHeader}, {1, kHeader + 32}, {2, kHeader + 96}, {3, kHeader + 32}, {5, kHeader + 128}},
      records, kHeader + 6 * 32);
}

Bytes joiningWalks() {
  // Track 0's record at 688 has 32 data bytes, so the next lies at 736.
  // Track 1 starts at 720, inside them, with no data: its next is 736 too.
  // The walks join there and go on to 752, which counts 0 and ends both.
  // Track 2 starts at 752 and is unformatted.
  return rawDisk(1024, {{0, kHeader}, {1, 720}, {2, 752}},
                 {{kHeader, 1, 9, 32}, {720, 2, 9, 0}, {736, 3, 9, 0}, {752, 4, 0, 0}}, 1024);
}

Bytes positionsDiffer() {
  // A count ends a walk at one position and not at another. Track 0, from
  // 688, ends at its second record, whose count is 2. Track 1 starts at that
  // record, for which it is the first, goes on through the third and fourth
  // and ends where the file cuts the fifth's header short.
  return rawDisk(1024, {{0, kHeader}, {1, kHeader + 16}},
                 {{kHeader, 1, 5, 0},
                  {kHeader + 16, 2, 2, 0},
                  {kHeader + 32, 3, 5, 0},
                  {kHeader + 48, 4, 9, 0}},
                 kHeader + 64 + 8);
}

// `records` records without data, counting `count`, but every seventh
// counting `count` - 100 and the one at `zero` 0, with tracks starting at
// `starts`.
Bytes straightRun(int records, int count, int zero, std::vector<int> starts) {
  std::vector<RawRecord> raw;
  for (int i = 0; i < records; ++i) {
    raw.push_back({kHeader + 16 * i, i % 256, i == zero ? 0 : i % 7 == 3 ? count - 100 : count, 0});
  }
  std::map<int, std::uint32_t> entries;
  for (std::size_t track = 0; track < starts.size(); ++track) {
    entries[static_cast<int>(track)] = kHeader + 16 * starts[track];
  }
  return rawDisk(kHeader + 16 * records, entries, raw, kHeader + 16 * records);
}

// Track 0 starts at the third record and ends at the 302nd; tracks 1 and 2,
// from the first and second, cross what it read and end inside it, at the
// 200th and 301st; tracks 3 and 4, from the 61st and 131st, cross it and
// read on; track 5 starts past the record that counts 0 and runs into the
// file's end.
Bytes longStraightRun() { return straightRun(600, 300, 500, {2, 0, 1, 60, 130, 590}); }

// The same with walks of thousands of records, so that a walk looks for
// where its count ends it among records sorted for the search.
Bytes veryLongStraightRun() {
  return straightRun(12000, 5000, 11000, {2, 0, 1, 600, 1300, 5, 3, 7000, 11990});
}

Bytes chainIntoNextDisk() {
  // Disk 0's track runs on into disk 1's header, where its records end.
  Bytes first = rawDisk(kHeader + 32, {{0, kHeader}, {1, kHeader + 16}},
                        {{kHeader, 1, 9, 0}, {kHeader + 16, 2, 9, 0}}, kHeader + 32);
  const Bytes second = rawDisk(kHeader + 16, {{0, kHeader}}, {{kHeader, 1, 1, 0}}, kHeader + 16);
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedWalkTest,
    ::testing::Values(SharedWalkCase{"overlapping starts", sharedChain(), 0},
                      SharedWalkCase{"walks that join", joiningWalks(), 0},
                      SharedWalkCase{"count by position", positionsDiffer(), 0},
                      SharedWalkCase{"into the next disk", chainIntoNextDisk(), 0},
                      SharedWalkCase{"long straight run", longStraightRun(), 0},
                      SharedWalkCase{"very long straight run", veryLongStraightRun(), 0},
                      SharedWalkCase{"a sample disk", buildDisk(sampleSystemDisk()), 0}),
    [](const ::testing::TestParamInfo<SharedWalkCase>& info) {
      std::string name;
      for (const char* p = info.param.label; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

}  // namespace
