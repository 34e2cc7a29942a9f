// The entry points of the web page (web/shell.html), which holds an image
// in the module's memory and asks for what d88info and d88cut make of it:
// the JSON document of `d88info --json -s`, the text listing, the cells of
// `d88info --map`, and the seven files that `d88cut` would write. Each
// returns a text that stays valid until the next call.

#include <emscripten.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "info/disk_map.h"
#include "info/disk_report.h"
#include "info/listing.h"
#include "tool/extraction_plan.h"
#include "tool/run_reader.h"
#include "tool/system_disk.h"

namespace {

using Json = nlohmann::ordered_json;

std::string lastText;           // what the last call returned
std::vector<std::uint8_t> cut;  // the files of the last d88webCut(), one after another

std::string listingOf(D88Image& image, const char* name, const ListingOptions& options) {
  ImageOutcome outcome;
  return listingText(image, name, options, &outcome);
}

const char* keep(std::string text) {
  lastText = std::move(text);
  return lastText.c_str();
}

}  // namespace

extern "C" {

// The JSON document of `d88info --json -s` for the `size` bytes at `data`,
// named `name`, on one line.
EMSCRIPTEN_KEEPALIVE const char* d88webReport(const std::uint8_t* data, int size,
                                              const char* name) {
  D88Image image;
  image.openBytes(data, static_cast<std::size_t>(size));
  ListingOptions options;
  options.json = true;
  options.sectors = true;
  return keep(listingOf(image, name, options));
}

// The text listing of `d88info`; the page draws the map itself.
EMSCRIPTEN_KEEPALIVE const char* d88webListing(const std::uint8_t* data, int size,
                                               const char* name) {
  D88Image image;
  image.openBytes(data, static_cast<std::size_t>(size));
  return keep(listingOf(image, name, ListingOptions{}));
}

// The map of each disk as JSON: [{"disk", "cylinders": [[track cells of head
// 0], [of head 1]]}], each cell {"c", "h", "r", "n", "mark"} with the
// characters of `d88info --map`.
EMSCRIPTEN_KEEPALIVE const char* d88webMap(const std::uint8_t* data, int size) {
  D88Image image;
  image.openBytes(data, static_cast<std::size_t>(size));
  Json disks = Json::array();
  for (int index = 0; index < image.diskCount(); ++index) {
    const DiskReport report = inspectDisk(image, index);
    if (!report.headerRead) continue;
    int lastTrack = -1;
    for (const TrackSummary& track : report.tracks) lastTrack = std::max(lastTrack, track.track);
    Json cylinders = Json::array();
    for (int cylinder = 0; cylinder <= lastTrack / 2; ++cylinder) {
      Json heads = Json::array();
      for (int head = 0; head < 2; ++head) {
        Json cells = Json::array();
        for (const MapCell& cell : trackMapCells(image, report, 2 * cylinder + head)) {
          cells.push_back({{"c", cell.c},
                           {"h", cell.h},
                           {"r", cell.r},
                           {"n", cell.n},
                           {"mark", std::string(1, cell.mark)}});
        }
        heads.push_back(cells);
      }
      cylinders.push_back(heads);
    }
    disks.push_back({{"disk", index}, {"cylinders", cylinders}});
  }
  return keep(disks.dump());
}

// What `d88cut` does with the image: {"recognised": disks recognised,
// "files": [{"name", "offset", "length"}] into d88webCutBytes(), "warnings":
// the lines d88cut writes to standard error}. The files hold the last
// recognised disk's runs, as d88cut's do.
EMSCRIPTEN_KEEPALIVE const char* d88webCut(const std::uint8_t* data, int size, const char* name) {
  D88Image image;
  image.openBytes(data, static_cast<std::size_t>(size));
  image.setSectorRange(kFirstSector, kLastSector);
  std::vector<std::uint8_t> buffer(kTransferBufferSize);
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> warnings;
  int recognised = 0;
  for (int index = 0; index < image.diskCount(); ++index) {
    image.selectDisk(index);
    if (!isSystemDisk(image, buffer.data())) continue;
    ++recognised;
    for (const Cut& each : extractionPlan()) {
      const RunRead run = readRun(image, each, buffer.data());
      for (const std::string& warning : runWarnings(each, run)) warnings.push_back(warning);
      files[each.name].assign(buffer.begin() + each.skip, buffer.begin() + each.skip + each.length);
    }
  }
  if (recognised == 0) warnings.push_back(std::string("no system disk found in ") + name + "\n");
  cut.clear();
  Json list = Json::array();
  for (const Cut& each : extractionPlan()) {
    const auto file = files.find(each.name);
    if (file == files.end()) continue;
    list.push_back({{"name", each.name}, {"offset", cut.size()}, {"length", file->second.size()}});
    cut.insert(cut.end(), file->second.begin(), file->second.end());
  }
  return keep(Json{{"recognised", recognised}, {"files", list}, {"warnings", warnings}}.dump());
}

// The bytes of the files of the last d88webCut().
EMSCRIPTEN_KEEPALIVE const std::uint8_t* d88webCutBytes() { return cut.data(); }

}  // extern "C"
