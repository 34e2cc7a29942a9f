// libFuzzer target, the fast one of d88info's two: the input's first byte
// chooses the options of one listing (its bits: the records, JSON, the map,
// the brief form, only the findings, the map's colours), the rest is a D88
// image in memory, listed once in that form. Small inputs, so that every
// form's code runs thousands of times a second; fuzz_d88info checks the
// listing against the reader's own answers on larger ones.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "d88/d88_image.h"
#include "fuzz/contract.h"
#include "info/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  ListingOptions options;
  options.sectors = (choice & 0x01) != 0;
  options.json = (choice & 0x02) != 0;
  options.map = (choice & 0x04) != 0;
  options.brief = (choice & 0x08) != 0;
  options.check = (choice & 0x10) != 0;
  options.colour = (choice & 0x20) != 0;
  D88Image image;
  require(image.openBytes(data + 1, size - 1), "memory opens");
  ImageOutcome outcome;
  const std::string text = listingText(image, "fuzz.d88", options, &outcome);
  require(outcome.disks.size() <= static_cast<std::size_t>(image.diskCount()), "disks listed");
  if (options.check) {
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
      require(text.find('\n', at) != std::string::npos, "whole lines");
      ++lines;
    }
    require(lines == static_cast<std::size_t>(outcome.findings), "a line per finding");
    return 0;
  }
  require(!text.empty() && text.back() == '\n', "a listing of whole lines");
  if (options.json) {
    const nlohmann::json document = nlohmann::json::parse(text);  // aborts if broken
    require(document.at("version") == 3, "version 3");
    require(document.at("findings").size() == static_cast<std::size_t>(outcome.findings),
            "the findings counted");
  }
  return 0;
}
