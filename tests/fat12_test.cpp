// FAT12 read from disks built byte by byte (fat12_fixture.h), through the
// D88 disk the raw image makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "d88/raw_image.h"
#include "d88_builder.h"
#include "fat12_fixture.h"
#include "fs/file_system.h"

namespace {

using namespace fat12_fixture;

// The file system of the D88 disk that holds `raw`'s sectors.
struct Read {
  std::vector<std::uint8_t> d88;
  d88::D88Image image;
  std::optional<FileSystem> fileSystem;
};

void readRaw(const Bytes& raw, Read* read) {
  const std::optional<d88::RawGeometry> geometry = d88::geometryOfSize(raw.size());
  ASSERT_TRUE(geometry);
  read->d88 = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  ASSERT_TRUE(read->image.openBytes(read->d88.data(), read->d88.size()));
  ASSERT_TRUE(read->image.selectDisk(0));
  read->fileSystem = readFileSystem(read->image);
}

TEST(Fat12, ListsFilesWithTheirSectorsAndReadsTheirBytes) {
  Bytes raw = emptyDisk();
  setEntry(raw, 0, "MSXDISK    ", 0x08, 0, 0);  // the volume label
  setEntry(raw, 1, "GAME    BAS", 0x21, 2, 2500);
  setChain(raw, {2, 3, 5});  // 3 clusters, the third not next to the second
  Bytes data(2500);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::copy(data.begin(), data.begin() + 2048, raw.begin() + clusterOffset(2));
  std::copy(data.begin() + 2048, data.end(), raw.begin() + clusterOffset(5));
  Read read;
  readRaw(raw, &read);
  ASSERT_TRUE(read.fileSystem);
  const FileSystem& fileSystem = *read.fileSystem;
  EXPECT_EQ(fileSystem.kind, "FAT12");
  EXPECT_EQ(fileSystem.labelBytes, "MSXDISK");
  EXPECT_EQ(fileSystem.damage, std::vector<std::string>{});
  // 713 clusters in the data area ((1440 - 14) / 2), 3 of them taken.
  EXPECT_EQ(fileSystem.freeBytes, (713 - 3) * static_cast<std::int64_t>(kClusterBytes));
  ASSERT_EQ(fileSystem.files.size(), 1u);
  const DiskFile& file = fileSystem.files[0];
  EXPECT_EQ(file.nameBytes, "GAME    BAS");
  EXPECT_EQ(file.shownBytes, "GAME.BAS");
  EXPECT_EQ(file.attributes, "ra");
  EXPECT_EQ(file.modified, "1990-03-04 12:34:56");
  EXPECT_EQ(file.size, 2500);
  EXPECT_EQ(file.damage, std::vector<std::string>{});
  // Sectors 14..17 are track 1 (C 0 H 1) R 6..9; 20..21 are track 2 R 3..4.
  ASSERT_EQ(file.sectors.size(), 2u);
  EXPECT_EQ(std::vector<int>({file.sectors[0].track, file.sectors[0].c, file.sectors[0].h,
                              file.sectors[0].r, file.sectors[0].count}),
            std::vector<int>({1, 0, 1, 6, 4}));
  EXPECT_EQ(std::vector<int>({file.sectors[1].track, file.sectors[1].c, file.sectors[1].h,
                              file.sectors[1].r, file.sectors[1].count}),
            std::vector<int>({2, 1, 0, 3, 2}));
  std::int64_t missing = -1;
  EXPECT_EQ(readFileBytes(read.image, fileSystem, file, &missing), data);
  EXPECT_EQ(missing, 0);
}

TEST(Fat12, FilesInFoldersAreListedAfterTheirFolder) {
  Bytes raw = emptyDisk();
  setEntry(raw, 0, "GAMES      ", 0x10, 2, 0);
  setChain(raw, {2});
  // The folder's cluster: ".", "..", then a file.
  const std::size_t folder = clusterOffset(2);
  const std::string dot = ".          ", dots = "..         ", name = "RUN     BAS";
  std::copy(dot.begin(), dot.end(), raw.begin() + folder);
  std::copy(dots.begin(), dots.end(), raw.begin() + folder + 32);
  std::copy(name.begin(), name.end(), raw.begin() + folder + 64);
  putFixed16(raw, folder + 64 + 0x1A, 3);
  putFixed32(raw, folder + 64 + 0x1C, 10);
  setChain(raw, {3});
  Read read;
  readRaw(raw, &read);
  ASSERT_TRUE(read.fileSystem);
  ASSERT_EQ(read.fileSystem->files.size(), 2u);
  EXPECT_EQ(read.fileSystem->files[0].shownBytes, "GAMES");
  EXPECT_EQ(read.fileSystem->files[0].attributes, "d");
  EXPECT_EQ(read.fileSystem->files[1].shownBytes, "GAMES/RUN.BAS");
  EXPECT_EQ(read.fileSystem->files[1].nameBytes, "GAMES      \\RUN     BAS");
}

struct DamageCase {
  const char* name;
  void (*damage)(Bytes& raw);
  std::vector<std::string> fileDamage;  // of the file at root entry 1
  std::vector<std::string> diskDamage;
};

const DamageCase kDamageCases[] = {
    {"chain that loops",
     [](Bytes& raw) {
       setChain(raw, {2, 3});
       for (const std::size_t fat : {kFat1, kFat2}) setEntry(raw, fat, 3, 2);
     },
     {"its cluster chain loops at cluster 2"},
     {}},
    {"chain past the disk",
     [](Bytes& raw) {
       for (const std::size_t fat : {kFat1, kFat2}) setEntry(raw, fat, 2, 0x900);
     },
     {"its cluster chain runs past the disk, to cluster 2304"},
     {}},
    {"chain into a free cluster",
     [](Bytes& raw) {
       for (const std::size_t fat : {kFat1, kFat2}) setEntry(raw, fat, 2, 3);
     },
     {"its cluster chain reaches a free cluster"},
     {}},
    {"chain that crosses another's",
     [](Bytes& raw) {
       // Entry 0 holds A at cluster 5 -> 3; the file at entry 1 starts at 2 -> 3.
       setEntry(raw, 0, "A          ", 0x20, 5, 2048);
       setChain(raw, {5, 3});
       setChain(raw, {2, 3});
     },
     {"its cluster chain crosses that of A at cluster 3"},
     {}},
    {"size the chain can't hold",
     [](Bytes& raw) { setChain(raw, {2}); },
     {"its size, 2000 bytes, takes 2 clusters, but its chain has 1"},
     {}},
    {"FATs that differ",
     [](Bytes& raw) {
       setChain(raw, {2, 3});
       setEntry(raw, kFat2, 3, 4);
     },
     {},
     {"the two copies of the FAT differ"}},
};

class Fat12Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Fat12Damage, IsSaid) {
  const DamageCase& c = GetParam();
  Bytes raw = emptyDisk();
  raw[kRoot] = 0xE5;  // entry 0 erased, unless the case uses it
  setEntry(raw, 1, "FILE    DAT", 0x20, 2, 2000);
  c.damage(raw);
  Read read;
  readRaw(raw, &read);
  ASSERT_TRUE(read.fileSystem);
  EXPECT_EQ(read.fileSystem->damage, c.diskDamage);
  const auto file =
      std::find_if(read.fileSystem->files.begin(), read.fileSystem->files.end(),
                   [](const DiskFile& each) { return each.shownBytes == "FILE.DAT"; });
  ASSERT_NE(file, read.fileSystem->files.end());
  EXPECT_EQ(file->damage, c.fileDamage);
}

INSTANTIATE_TEST_SUITE_P(Chains, Fat12Damage, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           return caseName(info.param.name);
                         });

TEST(Fat12, RecognitionIsConservative) {
  struct Case {
    const char* name;
    void (*change)(Bytes& raw);
  };
  for (const Case& c : {
           Case{"no jump at byte 0", [](Bytes& raw) { raw[0] = 0x00; }},
           Case{"a FAT that doesn't start F9 FF FF", [](Bytes& raw) { raw[kFat1 + 1] = 0x00; }},
           Case{"sectors of another size than the block says",
                [](Bytes& raw) { putFixed16(raw, 0x0B, 1024); }},
       }) {
    Bytes raw = emptyDisk();
    c.change(raw);
    Read read;
    readRaw(raw, &read);
    EXPECT_FALSE(read.fileSystem) << c.name;
  }
}

// A disk whose boot sector holds no parameter block, as MS-DOS 1 and the
// PC-98's 2HD disks have them, is read by its FAT's media byte: a 360 KB
// disk (0xFD: 40 x 2 x 9 x 512, two FATs of 2 sectors from sector 1, 112
// root entries from sector 5, clusters of 2 sectors from sector 12), only
// while both copies of the FAT agree.
TEST(Fat12, ADiskWithoutAParameterBlockIsReadByItsMediaByte) {
  Bytes raw(40 * 2 * 9 * kSector, 0xF6);
  std::fill_n(raw.begin(), kSector, 0x00);  // a boot sector of code, no jump
  for (const std::size_t fat : {1 * kSector, 3 * kSector}) {
    std::fill_n(raw.begin() + static_cast<std::ptrdiff_t>(fat), 2 * kSector, 0x00);
    raw[fat] = 0xFD;
    raw[fat + 1] = raw[fat + 2] = 0xFF;
    raw[fat + 3] = 0xFF;  // cluster 2: the end of a chain (0xFFF)
    raw[fat + 4] = 0x0F;
  }
  std::fill_n(raw.begin() + 5 * kSector, 7 * kSector, 0x00);
  const char entry[] = "OLD     COM";
  std::copy(entry, entry + 11, raw.begin() + 5 * kSector);
  raw[5 * kSector + 0x1A] = 2;    // the first cluster
  raw[5 * kSector + 0x1C] = 100;  // 100 bytes
  Read read;
  readRaw(raw, &read);
  ASSERT_TRUE(read.fileSystem);
  ASSERT_EQ(read.fileSystem->files.size(), 1u);
  EXPECT_EQ(read.fileSystem->files[0].shownBytes, "OLD.COM");
  ASSERT_EQ(read.fileSystem->files[0].sectors.size(), 1u);
  EXPECT_EQ(read.fileSystem->files[0].sectors[0].r, 4);  // sector 12: C 0 H 1 R 4
  EXPECT_EQ(read.fileSystem->freeBytes, (354 - 1) * 1024);
  raw[3 * kSector + 10] = 0x01;  // the copies differ
  Read differing;
  readRaw(raw, &differing);
  EXPECT_FALSE(differing.fileSystem);
}

TEST(Fat12, AMissingSectorIsReadAsZerosAndCounted) {
  Bytes raw = emptyDisk();
  setEntry(raw, 0, "FILE    DAT", 0x20, 2, 1000);
  setChain(raw, {2});
  std::fill(raw.begin() + clusterOffset(2), raw.begin() + clusterOffset(2) + 1000, 0x5A);
  Read read;
  readRaw(raw, &read);
  // Cluster 2's second sector (logical 15: track 1 R 7) loses its record.
  Bytes d88(read.d88.begin(), read.d88.end());
  const std::size_t record = 688 + (9 + 6) * (16 + 512);
  ASSERT_EQ(d88[record + 2], 7);  // R
  d88[record + 2] = 0x77;
  d88::D88Image image;
  ASSERT_TRUE(image.openBytes(d88.data(), d88.size()));
  ASSERT_TRUE(image.selectDisk(0));
  const std::optional<FileSystem> fileSystem = readFileSystem(image);
  ASSERT_TRUE(fileSystem);
  std::int64_t missing = 0;
  const std::vector<std::uint8_t> bytes =
      readFileBytes(image, *fileSystem, fileSystem->files[0], &missing);
  EXPECT_EQ(missing, 1000 - 512);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x5A), 512);
}

TEST(Fat12, ASizeBeyondTheChainIsNotRead) {
  // A size of 4 GiB - 1 on a chain of one cluster: the cluster's bytes are
  // read, the rest counted as missing, nothing of 4 GiB allocated.
  Bytes raw = emptyDisk();
  setEntry(raw, 0, "HUGE    DAT", 0x20, 2, 0xFFFFFFFF);
  setChain(raw, {2});
  Read read;
  readRaw(raw, &read);
  ASSERT_TRUE(read.fileSystem);
  std::int64_t missing = 0;
  const std::vector<std::uint8_t> bytes =
      readFileBytes(read.image, *read.fileSystem, read.fileSystem->files[0], &missing);
  EXPECT_EQ(bytes.size(), kClusterBytes);
  EXPECT_EQ(missing, 0xFFFFFFFFll - static_cast<std::int64_t>(kClusterBytes));
}

}  // namespace
