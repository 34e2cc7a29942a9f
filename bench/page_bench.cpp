// What the web page asks of the module for one image, done natively so that
// bench/crafted can time it beside d88info: the JSON document, the text
// listing, and each disk's map (each disk inspected again, as the page's
// map call does). Prints the number of map runs drawn, so that the work
// can't be left out.
//
//   page_bench IMAGE

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "info/listing.h"
#include "inspect/disk_map.h"
#include "inspect/disk_report.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_bench IMAGE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const auto listing = [&](bool json) {
    d88::D88Image image;
    image.openBytes(bytes.data(), bytes.size());
    ListingOptions options;
    options.json = json;
    ImageOutcome outcome;
    return listingText(image, argv[1], options, &outcome).size();
  };
  std::size_t drawn = listing(true) + listing(false);
  d88::D88Image image;
  image.openBytes(bytes.data(), bytes.size());
  InspectScratch scratch;
  for (int disk = 0; disk < image.diskCount(); ++disk) {
    const DiskReport report = inspectDisk(image, disk, scratch);
    if (!report.headerRead) continue;
    for (const TrackMapRuns& track : diskMapRuns(report, kPageMapRuns)) drawn += track.shown.size();
  }
  std::printf("%zu\n", drawn);
  return 0;
}
