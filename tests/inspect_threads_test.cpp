// d88info's collection form inspects images on several threads at once:
// an inspection must keep everything it works in to itself. Two images,
// each a chain of a disk of nested walks (whose walks of many stretches are
// tallied in the depth-first visit) and a disk whose boot sector is read
// through the transfer buffer (a system disk, whose runs are read there too,
// and one with another label), are listed on two threads at once, over and
// over, and every listing must be the one a single thread makes. Run
// under ThreadSanitizer (the `thread` preset), any state the two share is
// reported as a race.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "info/listing.h"

namespace {

// Every record, the map and the findings: the JSON listing with sectors
// and the text listing with the map.
std::string everyForm(const Bytes& bytes) {
  std::string text;
  ListingOptions json;
  json.json = true;
  json.sectors = true;
  ListingOptions map;
  map.map = true;
  for (const ListingOptions& options : {json, map}) {
    d88::D88Image image;
    if (!image.openBytes(bytes.data(), bytes.size())) return "not opened";
    ImageOutcome outcome;
    text += listingText(image, "image.d88", options, &outcome);
  }
  return text;
}

// The sample system disk with another label in its boot sector, which the
// listing shows as read through the transfer buffer.
DiskLayout otherLabelDisk() {
  DiskLayout disk = sampleSystemDisk();
  for (SectorRecord& record : disk.tracks.at(0)) {
    if (record.r == 1) std::fill(record.data.begin() + 1, record.data.begin() + 18, 'x');
  }
  return disk;
}

TEST(InspectThreads, TwoImagesAtOnceAreListedAsOneThreadListsThem) {
  const Bytes images[2] = {buildChain({sampleSystemDisk(), nestedWalksDisk(80, 20)}),
                           buildChain({nestedWalksDisk(200, 0xFFFF), otherLabelDisk()})};
  const std::string alone[2] = {everyForm(images[0]), everyForm(images[1])};
  ASSERT_NE(alone[0], alone[1]);

  constexpr int kRounds = 30;
  std::promise<void> start;
  const std::shared_future<void> started = start.get_future().share();
  std::vector<std::string> listed[2];
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; ++k) {
    threads.emplace_back([&, k] {
      started.wait();
      for (int round = 0; round < kRounds; ++round) listed[k].push_back(everyForm(images[k]));
    });
  }
  start.set_value();
  for (std::thread& thread : threads) thread.join();

  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(listed[k].size(), static_cast<std::size_t>(kRounds));
    for (const std::string& text : listed[k]) EXPECT_EQ(text, alone[k]);
  }
}

}  // namespace
