// The disk BASICs' file systems, F-BASIC, N88-BASIC and Hu-BASIC, read from
// raw disks of 256-byte records (2D: 40 cylinders, 2 heads, 16 records a
// track; 2DD: 80 cylinders; 2HD: 77 cylinders, 26 records) built byte by
// byte, through the D88 disk the raw image makes, and from the real FM-7
// images among the tests' images.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "d88/raw_image.h"
#include "d88_builder.h"
#include "fs/file_system.h"
#include "test_paths.h"

namespace {

constexpr std::size_t kRecord = 256;
constexpr std::size_t kTrack = 16 * kRecord;

// The byte offset of record R `r` of track `track` in a raw 2D image.
std::size_t at(int track, int r) { return track * kTrack + (r - 1) * kRecord; }

struct Read {
  std::vector<std::uint8_t> d88;
  d88::D88Image image;
  std::optional<FileSystem> fileSystem;
};

void readRaw(const Bytes& raw, Read* read, const char* geometryText = "40/2/16/256") {
  const std::optional<d88::RawGeometry> geometry = d88::parseGeometry(geometryText);
  ASSERT_TRUE(geometry);
  read->d88 = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  ASSERT_TRUE(read->image.openBytes(read->d88.data(), read->d88.size()));
  ASSERT_TRUE(read->image.selectDisk(0));
  read->fileSystem = readFileSystem(read->image);
}

std::vector<int> runOf(const SectorRun& run) { return {run.track, run.c, run.h, run.r, run.count}; }

// --- F-BASIC: the table in track 2 R 1, entries from byte 5; the directory
// from track 2 R 4; cluster 0 at track 4.

constexpr std::size_t kFTable = 2 * kTrack;
constexpr std::size_t kFDirectory = 2 * kTrack + 3 * kRecord;

Bytes emptyFBasic() {
  Bytes raw(40 * 2 * kTrack, 0xFF);
  raw[kFTable] = 0x00;
  return raw;
}

void fEntry(Bytes& raw, int index, const std::string& name8, std::uint8_t type, std::uint8_t ascii,
            std::uint8_t cluster) {
  const std::size_t entry = kFDirectory + 32 * static_cast<std::size_t>(index);
  std::copy(name8.begin(), name8.end(), raw.begin() + static_cast<std::ptrdiff_t>(entry));
  std::fill_n(raw.begin() + static_cast<std::ptrdiff_t>(entry + 8), 3, 0x00);
  raw[entry + 11] = type;
  raw[entry + 12] = ascii;
  raw[entry + 13] = 0x00;
  raw[entry + 14] = cluster;
}

void fChain(Bytes& raw, const std::vector<std::uint8_t>& links) {
  for (std::size_t i = 0; i + 1 < links.size(); i += 2) raw[kFTable + 5 + links[i]] = links[i + 1];
}

TEST(FBasic, ListsFilesByTheirClustersAndReadsTheirBytes) {
  Bytes raw = emptyFBasic();
  // GAME: clusters 0 -> 3 -> 4, the last with 2 sectors used (0xC1).
  fEntry(raw, 0, "GAME    ", 2, 0x00, 0);
  fChain(raw, {0, 3, 3, 4, 4, 0xC1});
  // An erased entry, then ｹﾞｰﾑ (JIS X 0201 katakana), ASCII BASIC, cluster 1.
  fEntry(raw, 1, "GONE    ", 0, 0xFF, 9);
  raw[kFDirectory + 32] = 0x00;
  fEntry(raw, 2, "\xB9\xDE\xB0\xD1    ", 0, 0xFF, 1);
  fChain(raw, {1, 0xC0});
  for (std::size_t i = 0; i < kRecord; ++i) raw[at(4, 1) + i] = static_cast<std::uint8_t>(i);
  raw[at(5, 9)] = 0x5A;  // cluster 3: track 5 R 9
  Read read;
  readRaw(raw, &read);
  ASSERT_TRUE(read.fileSystem);
  const FileSystem& fileSystem = *read.fileSystem;
  EXPECT_EQ(fileSystem.kind, "F-BASIC");
  EXPECT_EQ(fileSystem.damage, std::vector<std::string>{});
  EXPECT_EQ(fileSystem.freeBytes, (152 - 4) * 2048);
  ASSERT_EQ(fileSystem.files.size(), 2u);
  const DiskFile& game = fileSystem.files[0];
  EXPECT_EQ(game.shownBytes, "GAME");
  EXPECT_EQ(game.attributes, "machine binary");
  EXPECT_EQ(game.size, (8 + 8 + 2) * 256);
  ASSERT_EQ(game.sectors.size(), 3u);
  EXPECT_EQ(runOf(game.sectors[0]), (std::vector<int>{4, 2, 0, 1, 8}));
  EXPECT_EQ(runOf(game.sectors[1]), (std::vector<int>{5, 2, 1, 9, 8}));
  EXPECT_EQ(runOf(game.sectors[2]), (std::vector<int>{6, 3, 0, 1, 2}));
  EXPECT_EQ(game.damage, std::vector<std::string>{});
  std::int64_t missing = -1;
  const std::vector<std::uint8_t> bytes = readFileBytes(read.image, fileSystem, game, &missing);
  EXPECT_EQ(missing, 0);
  ASSERT_EQ(bytes.size(), 18u * 256);
  EXPECT_EQ(bytes[255], 255);
  EXPECT_EQ(bytes[8 * 256], 0x5A);
  const DiskFile& kana = fileSystem.files[1];
  EXPECT_EQ(kana.shownBytes, "\xB9\xDE\xB0\xD1");
  EXPECT_EQ(kana.attributes, "BASIC ascii");
  ASSERT_EQ(kana.sectors.size(), 1u);
  EXPECT_EQ(runOf(kana.sectors[0]), (std::vector<int>{4, 2, 0, 9, 1}));
}

TEST(FBasic, DamagedChainsAreSaid) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> links;
    std::uint8_t start;
    const char* damage;
  };
  for (const Case& c : {
           Case{"a loop", {0, 1, 1, 0}, 0, "its cluster chain loops at cluster 0"},
           Case{"a free cluster", {0, 1}, 0, "its cluster chain reaches a free cluster"},
           Case{"a kept cluster",
                {0, 1, 1, 0xFE},
                0,
                "its cluster chain reaches a cluster the system keeps"},
           Case{"a start past the disk",
                {},
                152,
                "its cluster chain runs past the disk, to cluster 152"},
           Case{"another's chain",
                {0, 1, 1, 0xC0, 2, 1},
                2,
                "its cluster chain crosses that of FIRST at cluster 1"},
       }) {
    Bytes raw = emptyFBasic();
    fEntry(raw, 0, "FIRST   ", 1, 0x00, 0);
    fEntry(raw, 1, "SECOND  ", 1, 0x00, c.start);
    fChain(raw, c.links);
    if (c.start != 2) raw[kFDirectory] = 0x00;  // FIRST erased: only SECOND's chain
    Read read;
    readRaw(raw, &read);
    ASSERT_TRUE(read.fileSystem) << c.name;
    ASSERT_FALSE(read.fileSystem->files.empty()) << c.name;
    EXPECT_EQ(read.fileSystem->files.back().damage, std::vector<std::string>{c.damage}) << c.name;
  }
}

TEST(FBasic, OnlyATableAsF_BasicFormatsItIsOne) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  for (const Case& c : {
           Case{"a table not led by 0x00", kFTable, 0xFF},
           Case{"a table without its four 0xFF", kFTable + 1, 0x00},
           Case{"an end with 9 sectors", kFTable + 5 + 7, 0xC8},
           Case{"a cluster past the disk", kFTable + 5 + 7, 152},
       }) {
    Bytes raw = emptyFBasic();
    raw[c.offset] = c.value;
    Read read;
    readRaw(raw, &read);
    EXPECT_FALSE(read.fileSystem) << c.name;
  }
}

// --- N88-BASIC: track 37, the directory in R 1..12, the tables in R 14..16;
// cluster 0 at track 0.

constexpr std::size_t kNDirectory = 37 * kTrack;

Bytes emptyN88() {
  Bytes raw(40 * 2 * kTrack, 0xFF);
  for (const int r : {14, 15, 16}) raw[at(37, r) + 74] = raw[at(37, r) + 75] = 0xFE;
  return raw;
}

void nChain(Bytes& raw, const std::vector<std::uint8_t>& links) {
  for (const int r : {14, 15, 16}) {
    for (std::size_t i = 0; i + 1 < links.size(); i += 2) raw[at(37, r) + links[i]] = links[i + 1];
  }
}

TEST(N88Basic, ListsFilesByTheirClusters) {
  Bytes raw = emptyN88();
  // RUN.BAS, tokenized and protected: clusters 2 -> 5, the last with 3
  // sectors used (0xC3).
  const char entry[] = "RUN   BAS\xA0\x02";
  std::copy(entry, entry + 11, raw.begin() + kNDirectory);
  nChain(raw, {2, 5, 5, 0xC3});
  Read read;
  readRaw(raw, &read);
  ASSERT_TRUE(read.fileSystem);
  const FileSystem& fileSystem = *read.fileSystem;
  EXPECT_EQ(fileSystem.kind, "N88-BASIC");
  EXPECT_EQ(fileSystem.damage, std::vector<std::string>{});
  EXPECT_EQ(fileSystem.freeBytes, (160 - 4) * 2048);
  ASSERT_EQ(fileSystem.files.size(), 1u);
  const DiskFile& file = fileSystem.files[0];
  EXPECT_EQ(file.nameBytes, "RUN   BAS");
  EXPECT_EQ(file.shownBytes, "RUN.BAS");
  EXPECT_EQ(file.attributes, "BASIC binary edit-protected");
  EXPECT_EQ(file.size, (8 + 3) * 256);
  ASSERT_EQ(file.sectors.size(), 2u);
  EXPECT_EQ(runOf(file.sectors[0]), (std::vector<int>{1, 0, 1, 1, 8}));
  EXPECT_EQ(runOf(file.sectors[1]), (std::vector<int>{2, 1, 0, 9, 3}));
  EXPECT_EQ(fileSystem.systemSectors.size(), 1u);
  EXPECT_EQ(runOf(fileSystem.systemSectors[0]), (std::vector<int>{37, 18, 1, 1, 16}));
}

TEST(N88Basic, TablesThatDifferAreSaidAndUnsoundOnesAreNone) {
  Bytes copies = emptyN88();
  copies[at(37, 16) + 3] = 0xC1;
  Read read;
  readRaw(copies, &read);
  ASSERT_TRUE(read.fileSystem);
  EXPECT_EQ(read.fileSystem->damage, std::vector<std::string>{"the copies of the FAT differ"});
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  for (const Case& c : {
           Case{"the system track's clusters not kept", at(37, 14) + 74, 0xFF},
           Case{"an end with 9 sectors", at(37, 14) + 3, 0xC9},
           Case{"a cluster its own next", at(37, 14) + 3, 0x03},
           Case{"a cluster past the disk", at(37, 14) + 3, 0xA0},
       }) {
    Bytes raw = emptyN88();
    raw[c.offset] = c.value;
    Read unsound;
    readRaw(raw, &unsound);
    EXPECT_FALSE(unsound.fileSystem) << c.name;
  }
}

// N88-BASIC on a 2DD disk: the system track is C 40 H 0 (track 80), a
// cluster a whole track, so an end says up to 16 records (0xD0).
TEST(N88Basic, TwoDdDisksHaveTheirSystemTrackAtCylinder40) {
  constexpr std::size_t kSystem = 80 * kTrack;
  Bytes raw(80 * 2 * kTrack, 0xFF);
  for (const int r : {14, 15, 16}) {
    const std::size_t table = kSystem + (r - 1) * kRecord;
    raw[table + 80] = 0xFE;
    raw[table + 81] = 0xD0;  // cluster 81, track 81: all 16 records
    raw[table + 3] = 81;     // cluster 3 -> 81
  }
  const char entry[] = "DATA  DAT\x01\x03";
  std::copy(entry, entry + 11, raw.begin() + kSystem);
  Read read;
  readRaw(raw, &read, "80/2/16/256");
  ASSERT_TRUE(read.fileSystem);
  EXPECT_EQ(read.fileSystem->kind, "N88-BASIC");
  EXPECT_EQ(read.fileSystem->clusterBytes, 4096);
  EXPECT_EQ(read.fileSystem->freeBytes, (160 - 3) * 4096);
  ASSERT_EQ(read.fileSystem->files.size(), 1u);
  const DiskFile& file = read.fileSystem->files[0];
  EXPECT_EQ(file.attributes, "machine");
  EXPECT_EQ(file.size, 32 * 256);
  ASSERT_EQ(file.sectors.size(), 2u);
  EXPECT_EQ(runOf(file.sectors[0]), (std::vector<int>{3, 1, 1, 1, 16}));
  EXPECT_EQ(runOf(file.sectors[1]), (std::vector<int>{81, 40, 1, 1, 16}));
  ASSERT_EQ(read.fileSystem->systemSectors.size(), 1u);
  EXPECT_EQ(runOf(read.fileSystem->systemSectors[0]), (std::vector<int>{80, 40, 0, 1, 16}));
}

// --- Hu-BASIC: records counted from C 0 H 0 R 1 over the tracks, 16 to a
// cluster; the table in record 14 (2D) or 28..29 (2HD, the bits above the
// low seven of each entry 128 bytes on), the directory from record 16 (2D)
// or 32 (2HD).

struct HuDisk {
  int trackRecords, tracks, table, directory, systemClusters;
  Bytes raw;
  HuDisk(int trackRecords, int tracks, int table, int directory, int systemClusters)
      : trackRecords(trackRecords),
        tracks(tracks),
        table(table),
        directory(directory),
        systemClusters(systemClusters),
        raw(static_cast<std::size_t>(tracks * trackRecords) * kRecord, 0xE5) {
    std::fill_n(raw.begin() + table * kRecord, 2 * kRecord, 0x00);
    std::fill_n(raw.begin() + directory * kRecord, 16 * kRecord, 0xFF);
    raw[table * kRecord] = 0x01;
    for (int cluster = 1; cluster < systemClusters; ++cluster) end(cluster, 0x8F);
  }
  // Entry `cluster` of the table, in the table's record of its 128
  // clusters: `next`'s low seven bits, and the bits above them 128 bytes on.
  void link(int cluster, int next) {
    const std::size_t at = entryAt(cluster);
    raw[at] = static_cast<std::uint8_t>(next & 0x7F);
    raw[at + 128] = static_cast<std::uint8_t>(next >> 7);
  }
  // The entry of `cluster` as the byte `value`: an end (0x80..0x8F), or any
  // byte a test sets.
  void end(int cluster, std::uint8_t value) { raw[entryAt(cluster)] = value; }
  std::size_t entryAt(int cluster) const {
    return static_cast<std::size_t>(table + cluster / 128) * kRecord + cluster % 128;
  }
  // A directory entry: mode, name (13) and extension (3), size, load and
  // run addresses, a date, the first cluster.
  void entry(int index, std::uint8_t mode, const std::string& name16, int size, int load, int run,
             const Bytes& date, int cluster) {
    const std::size_t at = directory * kRecord + 32 * static_cast<std::size_t>(index);
    raw[at] = mode;
    std::copy(name16.begin(), name16.end(), raw.begin() + static_cast<std::ptrdiff_t>(at + 1));
    raw[at + 0x11] = 0x20;
    putFixed16(raw, at + 0x12, static_cast<std::uint16_t>(size));
    putFixed16(raw, at + 0x14, static_cast<std::uint16_t>(load));
    putFixed16(raw, at + 0x16, static_cast<std::uint16_t>(run));
    std::copy(date.begin(), date.end(), raw.begin() + static_cast<std::ptrdiff_t>(at + 0x18));
    raw[at + 0x1E] = static_cast<std::uint8_t>(cluster & 0x7F);
    raw[at + 0x1F] = static_cast<std::uint8_t>(cluster >> 7);
  }
  std::size_t recordAt(int record) const { return static_cast<std::size_t>(record) * kRecord; }
};

HuDisk huDisk2D() { return HuDisk(16, 80, 14, 16, 2); }
HuDisk huDisk2HD() { return HuDisk(26, 154, 28, 32, 3); }

TEST(HuBasic, ListsFilesWithTheirAddressesAndDates) {
  HuDisk disk = huDisk2D();
  // GAME.Bin, machine code of 4,200 bytes loaded at 0x3000, run at 0x3010,
  // written 1986-07-15 (a Tuesday) 21:05: clusters 2 -> 5, the last using
  // records 0..0 (0x80).
  disk.entry(0, 0x01, "GAME         Bin", 4200, 0x3000, 0x3010, {0x86, 0x72, 0x15, 0x21, 0x05}, 2);
  disk.link(2, 5);
  disk.end(5, 0x80);
  // An erased entry, then ｹﾞｰﾑ.Asc (JIS X 0201 katakana), ASCII, read-only
  // and hidden, in cluster 7 using records 0..2.
  disk.entry(1, 0x00, "GONE         Bas", 10, 0, 0, {}, 9);
  disk.entry(2, 0x04 | 0x40 | 0x10, "\xB9\xDE\xB0\xD1         Asc", 0, 0, 0, {}, 7);
  disk.end(7, 0x82);
  for (std::size_t i = 0; i < kRecord; ++i)
    disk.raw[disk.recordAt(32) + i] = static_cast<std::uint8_t>(i);
  disk.raw[disk.recordAt(5 * 16)] = 0x5A;
  Read read;
  readRaw(disk.raw, &read);
  ASSERT_TRUE(read.fileSystem);
  const FileSystem& fileSystem = *read.fileSystem;
  EXPECT_EQ(fileSystem.kind, "Hu-BASIC");
  EXPECT_EQ(fileSystem.damage, std::vector<std::string>{});
  EXPECT_EQ(fileSystem.freeBytes, (80 - 2 - 3) * 4096);
  ASSERT_EQ(fileSystem.files.size(), 2u);
  const DiskFile& game = fileSystem.files[0];
  EXPECT_EQ(game.nameBytes, "GAME         Bin");
  EXPECT_EQ(game.shownBytes, "GAME.Bin");
  EXPECT_EQ(game.attributes, "binary");
  EXPECT_EQ(game.modified, "1986-07-15 21:05");
  EXPECT_EQ(game.loadAddress, 0x3000);
  EXPECT_EQ(game.runAddress, 0x3010);
  EXPECT_EQ(game.size, 4200);
  EXPECT_EQ(game.damage, std::vector<std::string>{});
  ASSERT_EQ(game.sectors.size(), 2u);
  EXPECT_EQ(runOf(game.sectors[0]), (std::vector<int>{2, 1, 0, 1, 16}));
  EXPECT_EQ(runOf(game.sectors[1]), (std::vector<int>{5, 2, 1, 1, 1}));
  std::int64_t missing = -1;
  const std::vector<std::uint8_t> bytes = readFileBytes(read.image, fileSystem, game, &missing);
  EXPECT_EQ(missing, 0);
  ASSERT_EQ(bytes.size(), 4200u);
  EXPECT_EQ(bytes[255], 255);
  EXPECT_EQ(bytes[4096], 0x5A);
  const DiskFile& kana = fileSystem.files[1];
  EXPECT_EQ(kana.shownBytes, "\xB9\xDE\xB0\xD1.Asc");
  EXPECT_EQ(kana.attributes, "ascii hidden read-only");
  EXPECT_EQ(kana.modified, "");
  EXPECT_FALSE(kana.loadAddress);
  EXPECT_EQ(kana.size, 3 * 256);
  ASSERT_EQ(fileSystem.systemSectors.size(), 2u);
  EXPECT_EQ(runOf(fileSystem.systemSectors[1]), (std::vector<int>{1, 0, 1, 1, 16}));
}

// On 2HD a cluster's 16 records cross tracks of 26, and clusters from 128
// on are stored as their low seven bits and the bits above them.
TEST(HuBasic, TwoHdClustersCrossTracksAndPassCluster128) {
  HuDisk disk = huDisk2HD();
  disk.entry(0, 0x02, "BIG          Bas", 3 * 4096, 0, 0, {}, 3);
  disk.link(3, 130);
  disk.link(130, 249);
  disk.end(249, 0x8F);
  disk.raw[disk.recordAt(130 * 16)] = 0x77;
  Read read;
  readRaw(disk.raw, &read, "77/2/26/256");
  ASSERT_TRUE(read.fileSystem);
  ASSERT_EQ(read.fileSystem->files.size(), 1u);
  const DiskFile& big = read.fileSystem->files[0];
  EXPECT_EQ(big.damage, std::vector<std::string>{});
  EXPECT_EQ(big.attributes, "BASIC");
  // Cluster 3: records 48..63, track 1 R 23..26 and track 2 R 1..12;
  // cluster 130: records 2080..2095, track 80 R 1..16; cluster 249:
  // records 3984..3999, track 153 R 7..22.
  std::vector<std::vector<int>> runs;
  for (const SectorRun& run : big.sectors) runs.push_back(runOf(run));
  EXPECT_EQ(runs,
            (std::vector<std::vector<int>>{
                {1, 0, 1, 23, 4}, {2, 1, 0, 1, 12}, {80, 40, 0, 1, 16}, {153, 76, 1, 7, 16}}));
  std::int64_t missing = -1;
  const std::vector<std::uint8_t> bytes =
      readFileBytes(read.image, *read.fileSystem, big, &missing);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(bytes[4096], 0x77);
  EXPECT_EQ(read.fileSystem->freeBytes, (250 - 3 - 3) * 4096);
}

TEST(HuBasic, DamageIsSaid) {
  struct Case {
    const char* name;
    int size;
    std::vector<int> links;  // cluster, next
    std::uint8_t lastEnd;    // the end byte of cluster 2's chain's last, or none (0)
    const char* damage;
  };
  for (const Case& c : {
           Case{"a size its chain can't hold",
                4097,
                {},
                0x8F,
                "its size, 4097 bytes, takes 17 records, but its chain has 16"},
           Case{"a chain into the system's clusters",
                4096,
                {2, 1},
                0,
                "its cluster chain reaches a cluster the system keeps"},
           Case{"a chain to a free cluster",
                4096,
                {2, 3},
                0,
                "its cluster chain reaches a free cluster"},
       }) {
    HuDisk disk = huDisk2D();
    disk.entry(0, 0x01, "F            Bin", c.size, 0, 0, {}, 2);
    for (std::size_t i = 0; i + 1 < c.links.size(); i += 2) disk.link(c.links[i], c.links[i + 1]);
    if (c.lastEnd != 0) disk.end(2, c.lastEnd);
    Read read;
    readRaw(disk.raw, &read);
    ASSERT_TRUE(read.fileSystem) << c.name;
    ASSERT_EQ(read.fileSystem->files.size(), 1u) << c.name;
    EXPECT_EQ(read.fileSystem->files[0].damage, std::vector<std::string>{c.damage}) << c.name;
  }
}

TEST(HuBasic, OnlyATableAsHuBasicFormatsItIsOne) {
  struct Case {
    const char* name;
    int cluster;
    std::uint8_t value;
  };
  for (const Case& c : {
           Case{"cluster 0 not chained to 1", 0, 0x02},
           Case{"cluster 1 not an end", 1, 0x05},
           Case{"an entry past the ends", 10, 0x90},
           Case{"a cluster its own next", 10, 10},
           Case{"a cluster past the disk", 10, 80},
       }) {
    HuDisk disk = huDisk2D();
    disk.end(c.cluster, c.value);
    Read read;
    readRaw(disk.raw, &read);
    EXPECT_FALSE(read.fileSystem) << c.name;
  }
}

// F-BASIC as the FM-7's own tools wrote it: a BASIC program in ASCII and
// machine code files whose first bytes (0x00, their length and load
// address, big-endian) fit the sectors their chains own.
TEST(FBasic, RealFm7DiskListsItsFiles) {
  d88::D88Image image;
  ASSERT_TRUE(image.open((std::string(kImagesDir) + "/77avemu-demo.d77").c_str()));
  ASSERT_TRUE(image.selectDisk(0));
  const std::optional<FileSystem> fileSystem = readFileSystem(image);
  ASSERT_TRUE(fileSystem);
  EXPECT_EQ(fileSystem->kind, "F-BASIC");
  std::vector<std::string> names;
  for (const DiskFile& file : fileSystem->files) names.push_back(file.shownBytes);
  EXPECT_EQ(names, (std::vector<std::string>{"DEMO2019", "DM2019-0", "DM2019-1", "DM2019-2",
                                             "DM2019-3", "DM2019M", "DM2019L"}));
  for (const DiskFile& file : fileSystem->files) {
    std::int64_t missing = -1;
    const std::vector<std::uint8_t> bytes = readFileBytes(image, *fileSystem, file, &missing);
    EXPECT_EQ(missing, 0) << file.shownBytes;
    ASSERT_GE(bytes.size(), 16u);
    if (file.shownBytes == "DEMO2019") {
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "\r\n10 CLEAR");
      continue;
    }
    // The header and the 5-byte trailer in the file's last sector.
    const std::size_t length = std::size_t{bytes[1]} << 8 | bytes[2];
    EXPECT_EQ(bytes[0], 0x00) << file.shownBytes;
    EXPECT_LE(5 + length + 5, bytes.size()) << file.shownBytes;
    EXPECT_GT(5 + length + 5 + 256, bytes.size()) << file.shownBytes;
  }
}

}  // namespace
