// Sentences of the text listing that only some disks bring out: a track
// that starts where an earlier one does is listed by `-s` as the records of
// that track, whichever track it is, track 0 included.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "info/listing.h"

namespace {

TEST(ListingSentencesTest, SectorsNameTheTrackWhoseOffsetIsShared) {
  DiskLayout disk;
  for (int track = 0; track < 4; ++track) {
    disk.tracks[track].push_back({static_cast<std::uint8_t>(track / 2),
                                  static_cast<std::uint8_t>(track % 2),
                                  1,
                                  1,
                                  Bytes(256, 0),
                                  {},
                                  {}});
  }
  Bytes bytes = buildDisk(disk);
  putFixed32(bytes, kTrackTableField + 4 * 1, getFixed32(bytes, kTrackTableField));
  putFixed32(bytes, kTrackTableField + 4 * 3, getFixed32(bytes, kTrackTableField + 4 * 2));
  d88::D88Image image;
  ASSERT_TRUE(image.openBytes(bytes.data(), bytes.size()));
  ListingOptions options;
  options.sectors = true;
  ImageOutcome outcome;
  const std::string text = listingText(image, "shared.d88", options, &outcome);
  EXPECT_NE(text.find("    track   1: the records of track 0 (the same offset)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    track   3: the records of track 2 (the same offset)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("    track   0: the records"), std::string::npos) << text;
  EXPECT_EQ(text.find("    track   2: the records"), std::string::npos) << text;
}

}  // namespace
