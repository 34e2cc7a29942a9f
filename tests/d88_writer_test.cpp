// The D88 writer: what the reader reads of a canonical chain is written back
// byte for byte, writer variants come out in the canonical layout with the
// same records, and what the format can't hold is refused.

#include "d88/d88_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88_builder.h"

namespace {

// Every disk of `image` read as the writer takes it.
std::vector<d88::DiskToWrite> readAll(const Bytes& image) {
  d88::D88Image reader;
  EXPECT_TRUE(reader.openBytes(image.data(), image.size()));
  std::vector<d88::DiskToWrite> disks(static_cast<std::size_t>(reader.diskCount()));
  for (int index = 0; index < reader.diskCount(); ++index) {
    EXPECT_TRUE(d88::readDiskToWrite(reader, index, &disks[static_cast<std::size_t>(index)]));
  }
  return disks;
}

Bytes written(const std::vector<d88::DiskToWrite>& disks) {
  std::string why;
  const std::optional<std::vector<std::uint8_t>> file = d88::writeD88(disks, &why);
  EXPECT_TRUE(file) << why;
  return file ? *file : Bytes{};
}

// A disk of records the sample lacks: FM records of 128 bytes on track 0,
// a deleted mark and a CRC error status on track 1, track 2 absent, a
// record of 0 bytes on track 3, a 16-byte name, 2HD, write-protected.
SectorRecord record(std::uint8_t c, std::uint8_t h, std::uint8_t r, std::uint8_t n, Bytes data) {
  SectorRecord sector;
  sector.c = c;
  sector.h = h;
  sector.r = r;
  sector.n = n;
  sector.data = std::move(data);
  return sector;
}

DiskLayout oddDisk() {
  DiskLayout disk;
  disk.name = "SIXTEEN BYTES!!!";
  disk.media = 0x20;
  for (std::uint8_t r = 1; r <= 4; ++r) {
    SectorRecord fm = record(0, 0, r, 0, Bytes(128, r));
    fm.density = 0x40;
    disk.tracks[0].push_back(fm);
  }
  SectorRecord deleted = record(0, 1, 1, 1, Bytes(256, 0xDD));
  deleted.deleted = 0x10;
  SectorRecord crc = record(0, 1, 2, 1, Bytes(256, 0xCC));
  crc.status = 0xB0;
  disk.tracks[1] = {deleted, crc};
  disk.tracks[3] = {record(1, 1, 9, 2, Bytes{})};
  return disk;
}

TEST(D88Writer, ACanonicalChainIsWrittenBackByteForByte) {
  Bytes odd = buildDisk(oddDisk());
  odd[d88::format::kWriteProtectOffset] = 0x10;
  Bytes chain = buildDisk(sampleSystemDisk());
  chain.insert(chain.end(), odd.begin(), odd.end());
  const std::vector<d88::DiskToWrite> disks = readAll(chain);
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_TRUE(disks[1].writeProtected);
  EXPECT_EQ(disks[1].media, 0x20);
  EXPECT_EQ(written(disks), chain);
}

TEST(D88Writer, VariantsComeOutCanonicalWithTheSameRecords) {
  struct Case {
    const char* name;
    Bytes variant;
  };
  DiskLayout wrongSize = oddDisk();
  wrongSize.sizeField = 100000;
  Bytes dirtyReserved = buildDisk(oddDisk());
  dirtyReserved[0x12] = 0x55;  // a reserved byte some writers fill
  for (const Case& c : {
           Case{"a 672-byte header", withShortHeader(oddDisk())},
           Case{"a size field past the disk", buildDisk(wrongSize)},
           Case{"a reserved byte set", dirtyReserved},
       }) {
    EXPECT_EQ(written(readAll(c.variant)), buildDisk(oddDisk())) << c.name;
  }
}

TEST(D88Writer, WhatTheFormatCantHoldIsRefused) {
  struct Case {
    const char* name;
    std::vector<d88::DiskToWrite> disks;
    const char* why;
  };
  d88::DiskToWrite tracks;
  tracks.tracks.resize(165);
  d88::DiskToWrite records;
  records.tracks.resize(1);
  records.tracks[0].resize(65536);
  d88::DiskToWrite big;
  big.tracks.resize(1);
  big.tracks[0].resize(1);
  big.tracks[0][0].data.resize(65536);
  for (const Case& c : {
           Case{"165 tracks", {tracks}, "disk 0 has 165 tracks, more than 164"},
           Case{"65,536 records",
                {d88::DiskToWrite{}, records},
                "disk 1 track 0 has 65536 records, more than 65535"},
           Case{"a record of 65,536 bytes",
                {big},
                "disk 0 track 0 has a record of 65536 bytes, more than 65535"},
           Case{"65 disks", std::vector<d88::DiskToWrite>(65), "65 disks, more than 64"},
       }) {
    std::string why;
    EXPECT_FALSE(d88::writeD88(c.disks, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

}  // namespace
