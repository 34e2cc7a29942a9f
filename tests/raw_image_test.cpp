// The rule that tells D88 files, raw sector images and other files apart,
// and the reading of raw images as the D88 disk their sectors imply.

#include "d88/raw_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "d88/image_file_check.h"
#include "d88_builder.h"

namespace {

constexpr std::size_t k720K = 80 * 2 * 9 * 512;

d88::ImageFileCheck checked(const Bytes& file, const d88::RawGeometry* given = nullptr) {
  d88::D88Image image;
  EXPECT_TRUE(image.openBytes(file.data(), file.size()));
  return d88::checkImageFile(image, given);
}

// What the check said, in one line, so that a table can state it.
std::string verdict(const d88::ImageFileCheck& check) {
  if (!check.isImage) return "no image: " + check.why;
  if (!check.raw) return "d88";
  return d88::rawImageText(*check.raw);
}

// The sample disk's raw dump: 40 x 2 x 16 x 256, no header.
Bytes sampleRaw() { return rawImageOf(sampleSystemDisk(), 80); }

// The MSX-DOS disk that a D88 reading takes for a disk: 0xE5 fill, and at
// entry 20 of what would be the track table (0x20 + 4 x 20) the offset
// 4096, which lands in the fill, where a walk finds a "record" E5 E5 E5 E5
// of count 0xE5E5.
Bytes msxDosWithStrayTrack() {
  Bytes image = msxDosImage(k720K, BpbFields{});
  putFixed32(image, kTrackTableField + 4 * 20, 4096);
  return image;
}

// A D88 disk of the sample's first 70 tracks padded with zeros to 327,680
// bytes, the length of a raw 2D image.
Bytes d88OfRawLength() {
  DiskLayout disk = sampleSystemDisk();
  for (int track = 70; track < 80; ++track) disk.tracks.erase(track);
  Bytes image = buildDisk(disk);
  image.resize(40 * 2 * 16 * 256, 0);
  return image;
}

struct RuleCase {
  const char* name;
  Bytes (*file)();
  std::optional<std::string> given;
  std::string expected;
};

const RuleCase kRuleCases[] = {
    {"D88 disk", [] { return buildDisk(sampleSystemDisk()); }, std::nullopt, "d88"},
    {"raw 2D dump, no boot sector", sampleRaw, std::nullopt,
     "raw sector image, geometry 40/2/16/256, from its size"},
    {"raw dump of fill bytes", [] { return Bytes(40 * 2 * 16 * 256, 0xE5); }, std::nullopt,
     "raw sector image, geometry 40/2/16/256, from its size"},
    {"MSX-DOS 720 KB disk with a stray track offset", msxDosWithStrayTrack, std::nullopt,
     "raw sector image, geometry 80/2/9/512, from its boot sector"},
    // 327,680 bytes are 40 x 2 x 8 x 512 by the boot sector's word.
    {"boot sector tells a shape the size shares",
     [] {
       BpbFields parameters;
       parameters.totalSectors = 640;
       parameters.sectorsPerTrack = 8;
       return msxDosImage(640 * 512, parameters);
     },
     std::nullopt, "raw sector image, geometry 40/2/8/512, from its boot sector"},
    {"PC-98 2HD, 1,024-byte sectors",
     [] {
       BpbFields parameters;
       parameters.sectorBytes = 1024;
       parameters.totalSectors = 77 * 2 * 8;
       parameters.sectorsPerTrack = 8;
       parameters.media = 0xFE;
       return msxDosImage(77 * 2 * 8 * 1024, parameters);
     },
     std::nullopt, "raw sector image, geometry 77/2/8/1024, from its boot sector"},
    {"boot sector, length of no geometry", [] { return msxDosImage(k720K + 512, {}); },
     std::nullopt, "no image: it looks like a raw sector image of 737792 bytes"},
    {"boot sector with three heads is no parameter block",
     [] {
       BpbFields parameters;
       parameters.heads = 3;
       parameters.totalSectors = 80 * 3 * 9;
       return msxDosImage(k720K, parameters);
     },
     std::nullopt, "raw sector image, geometry 80/2/9/512, from its size"},
    {"boot sector whose total is no whole cylinders is no parameter block",
     [] {
       // 79 cylinders of 18 sectors and one more: the file holds the 79.
       BpbFields parameters;
       parameters.totalSectors = 79 * 18 + 1;
       return msxDosImage(79 * 18 * 512, parameters);
     },
     std::nullopt, "no image: its first disk header is implausible"},
    {"raw length, records disagreeing on their count",
     [] {
       // A size field of 688 + 2 x 272 and one track of two sound-sized
       // records whose counts are 2 and 3.
       Bytes image(40 * 2 * 16 * 256, 0);
       putFixed32(image, kDiskSizeField, 688 + 2 * 272);
       putFixed32(image, kTrackTableField, 688);
       for (const int record : {0, 1}) {
         const int at = 688 + 272 * record;
         image[at + 2] = static_cast<std::uint8_t>(record + 1);  // R
         image[at + 3] = 1;                                      // N
         image[at + kSectorCountField] = static_cast<std::uint8_t>(2 + record);
         putFixed16(image, at + kSectorDataLengthField, 256);
       }
       return image;
     },
     std::nullopt, "raw sector image, geometry 40/2/16/256, from its size"},
    {"sound D88 of a raw image's length", d88OfRawLength, std::nullopt, "d88"},
    {"sound D88 of a given geometry's length", d88OfRawLength, "40/2/16/256", "d88"},
    {"given geometry before the table", sampleRaw, "80/1/4/1024",
     "raw sector image, geometry 80/1/4/1024, from --geometry"},
    {"given geometry of another length", [] { return Bytes(300000, 0x20); }, "40/2/16/256",
     "no image: it looks like a text file"},
    {"given geometry, any length it fits", [] { return Bytes(10 * 2 * 15 * 128, 0x00); },
     "10/2/15/128", "raw sector image, geometry 10/2/15/128, from --geometry"},
    {"raw length, D88 reading unsound but size field sound",
     [] {
       // A size field of 688 and one track whose record says N 1 but holds
       // 300 bytes: not a plausible D88, so read by its length.
       Bytes image(40 * 2 * 16 * 256, 0);
       putFixed32(image, kDiskSizeField, 688);
       putFixed32(image, kTrackTableField, 688);
       image[688 + 3] = 1;  // N
       image[688 + kSectorCountField] = 1;
       putFixed16(image, 688 + kSectorDataLengthField, 300);
       return image;
     },
     std::nullopt, "raw sector image, geometry 40/2/16/256, from its size"},
    {"raw length, more unsound tracks than sound ones",
     [] {
       // A size field of 688 + 272; track 0 a sound record of 256 bytes at
       // 688; tracks 1 and 2 pointing into its data, at records of N 0,
       // count 1 and a length of 5, which N 0's 128 bytes don't explain.
       Bytes image(40 * 2 * 16 * 256, 0);
       putFixed32(image, kDiskSizeField, 688 + 272);
       putFixed32(image, kTrackTableField, 688);
       image[688 + 3] = 1;
       image[688 + kSectorCountField] = 1;
       putFixed16(image, 688 + kSectorDataLengthField, 256);
       for (const int track : {1, 2}) {
         const int at = 688 + 16 + 64 * track;
         putFixed32(image, kTrackTableField + 4 * track, static_cast<std::uint32_t>(at));
         image[at + kSectorCountField] = 1;
         putFixed16(image, at + kSectorDataLengthField, 5);
       }
       return image;
     },
     std::nullopt, "raw sector image, geometry 40/2/16/256, from its size"},
    {"no raw length: a sound track makes a D88",
     [] {
       Bytes image = buildDisk(sampleSystemDisk());
       putFixed32(image, kDiskSizeField, 0);
       return image;
     },
     std::nullopt, "d88"},
    {"no raw length: neither size field nor track sound",
     [] {
       Bytes image(100000, 0xE5);
       putFixed32(image, kDiskSizeField, 0);
       putFixed32(image, kTrackTableField + 4 * 20, 4096);
       return image;
     },
     std::nullopt, "no image: its first disk header is implausible"},
    {"track inside the header is unsound",
     [] {
       // A record of 256 bytes laid at 0x100, inside the track table.
       Bytes image(40 * 2 * 16 * 256, 0);
       putFixed32(image, kDiskSizeField, 2000);
       putFixed32(image, kTrackTableField, 0x100);
       image[0x100 + 3] = 1;
       image[0x100 + kSectorCountField] = 1;
       putFixed16(image, 0x100 + kSectorDataLengthField, 256);
       return image;
     },
     std::nullopt, "raw sector image, geometry 40/2/16/256, from its size"},
};

class RecognitionRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RecognitionRule, SaysWhatTheFileIs) {
  const RuleCase& c = GetParam();
  std::optional<d88::RawGeometry> given;
  if (c.given) {
    given = d88::parseGeometry(*c.given);
    ASSERT_TRUE(given);
  }
  EXPECT_EQ(verdict(checked(c.file(), given ? &*given : nullptr)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, RecognitionRule, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) {
                           return caseName(info.param.name);
                         });

TEST(RawImage, ReadsAsTheD88DiskOfTheSameSectors) {
  const Bytes raw = sampleRaw();
  d88::D88Image file;
  ASSERT_TRUE(file.openBytes(raw.data(), raw.size()));
  const std::optional<d88::RawGeometry> geometry = d88::geometryOfSize(raw.size());
  ASSERT_TRUE(geometry);
  std::vector<std::uint8_t> storage;
  d88::D88Image disk;
  ASSERT_TRUE(d88::openRawImage(file, *geometry, &storage, &disk));
  ASSERT_EQ(disk.diskCount(), 1);
  ASSERT_TRUE(disk.selectDisk(0));
  EXPECT_EQ(disk.mediaType(), 0x00);
  EXPECT_EQ(disk.diskSizeField(), storage.size());
  // Every sector is where its identifier says, holding the sample's bytes.
  const DiskLayout sample = sampleSystemDisk();
  for (const int track : {0, 1, 37, 79}) {
    for (const int r : {1, 9, 16}) {
      std::uint8_t data[256];
      d88::TrackRecord record;
      ASSERT_EQ(disk.readSector(track, track / 2, track % 2, r, 1, data, 256, &record), 256)
          << "track " << track << " R " << r;
      const std::vector<SectorRecord>& records = sample.tracks.at(track);
      const auto stored = std::find_if(records.begin(), records.end(),
                                       [&](const SectorRecord& each) { return each.r == r; });
      ASSERT_NE(stored, records.end());
      EXPECT_EQ(Bytes(data, data + 256), stored->data) << "track " << track << " R " << r;
      EXPECT_EQ(record.count, 16);
      EXPECT_EQ(record.density | record.deleted | record.status, 0);
    }
  }
  // And the D88 made of it is judged a D88.
  EXPECT_TRUE(d88::checkImageFile(disk).isImage);
  EXPECT_FALSE(d88::checkImageFile(disk).raw);
}

TEST(RawImage, OneHeadedGeometryHasATrackPerCylinder) {
  const Bytes raw(80 * 1 * 9 * 512, 0x11);
  const std::optional<d88::RawGeometry> geometry = d88::parseGeometry("80/1/9/512");
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->mediaType, 0x40);  // 1DD
  const std::vector<std::uint8_t> d88 = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  d88::D88Image disk;
  ASSERT_TRUE(disk.openBytes(d88.data(), d88.size()));
  ASSERT_TRUE(disk.selectDisk(0));
  std::uint8_t data[512];
  EXPECT_EQ(disk.readSector(79, 79, 0, 9, 2, data, 512), 512);
  EXPECT_FALSE(disk.trackPresent(80));
}

TEST(RawImage, MediaFollowsTheGeometry) {
  struct Case {
    std::int64_t bytes;
    int media;
  };
  for (const Case c :
       {Case{40 * 1 * 16 * 256, 0x30}, Case{40 * 2 * 16 * 256, 0x00}, Case{80 * 2 * 16 * 256, 0x10},
        Case{80 * 2 * 9 * 512, 0x10}, Case{77 * 2 * 8 * 1024, 0x20}, Case{80 * 2 * 18 * 512, 0x20},
        Case{77 * 2 * 26 * 256, 0x20}}) {
    const std::optional<d88::RawGeometry> geometry = d88::geometryOfSize(c.bytes);
    ASSERT_TRUE(geometry) << c.bytes;
    EXPECT_EQ(geometry->bytes(), c.bytes);
    EXPECT_EQ(geometry->mediaType, c.media) << c.bytes;
  }
  EXPECT_FALSE(d88::geometryOfSize(40 * 2 * 16 * 256 + 1));
}

TEST(RawImage, GeometryTextsAreReadStrictly) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (const Case c :
       {Case{"40/2/16/256", true}, Case{"77/2/8/1024", true}, Case{"82/2/255/128", true},
        Case{"164/1/1/128", true},
        Case{"83/2/1/128", false},      // 166 tracks: more than a table holds
        Case{"40/3/16/256", false},     // three heads
        Case{"40/2/16/300", false},     // no power of two
        Case{"40/2/16/64", false},      // below 128 bytes
        Case{"40/2/256/256", false},    // R is one byte
        Case{"80/2/255/16384", false},  // beyond the raw image limit
        Case{"40/2/16", false}, Case{"40/2/16/256/1", false}, Case{"40/2/16/256x", false},
        Case{"-40/2/16/256", false}, Case{"", false}, Case{"0/2/16/256", false}}) {
    EXPECT_EQ(d88::parseGeometry(c.text).has_value(), c.valid) << c.text;
  }
}

}  // namespace
