// A disk's geometry as a raw sector image: the shape most of its tracks
// have, and none for a shape no raw image can take.

#include "d88/raw_export.h"

#include <gtest/gtest.h>

#include <optional>

#include "d88_builder.h"

namespace {

// One track 0 of `sectors` records R 1.. of size code `n`, `bytes` each.
std::optional<d88::RawGeometry> geometryOf(int sectors, int n, int bytes, std::uint8_t media) {
  DiskLayout disk;
  disk.media = media;
  for (int r = 1; r <= sectors; ++r) {
    SectorRecord record;
    record.r = static_cast<std::uint8_t>(r);
    record.n = static_cast<std::uint8_t>(n);
    record.data = Bytes(static_cast<std::size_t>(bytes), 0);
    disk.tracks[0].push_back(record);
  }
  const Bytes image = buildDisk(disk);
  d88::D88Image reader;
  EXPECT_TRUE(reader.openBytes(image.data(), image.size()) && reader.selectDisk(0));
  return d88::rawGeometryOfDisk(reader);
}

TEST(RawGeometryOfDisk, IsTheTracksShapeWithinWhatARawImageHolds) {
  const std::optional<d88::RawGeometry> usual = geometryOf(16, 1, 256, 0x00);
  ASSERT_TRUE(usual);
  EXPECT_EQ(d88::geometryText(*usual), "1/2/16/256");
  const std::optional<d88::RawGeometry> oneSided = geometryOf(8, 3, 1024, 0x30);
  ASSERT_TRUE(oneSided);
  EXPECT_EQ(d88::geometryText(*oneSided), "1/1/8/1024");
  // Records whose size code says 32 KiB (their data short): no raw image
  // has such sectors.
  EXPECT_FALSE(geometryOf(4, 8, 16, 0x00));
}

}  // namespace
