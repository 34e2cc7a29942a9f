// The entry points of the web page (web/shell.html), whose worker holds an
// image in the module's memory and asks for what d88info and d88cut make of
// it: whether a file is an image at all, the JSON document of
// `d88info --json`, the text listing, the cells of one disk's map, the seven
// files that `d88cut` would write, the files of a disk's file system, each
// disk as a file of its own, the image repaired, whether a ZIP member is a
// disk image and the bounds a ZIP is read within; and the dat files given,
// which every report and listing after them says what they know the
// image as by.
// Each
// returns a text that stays valid until the next call, or null when the
// module ran out of memory on the way; the page then says so in words.

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "archive/image_archive.h"
#include "d88/d88_image.h"
#include "d88/d88_writer.h"
#include "d88/file_signature.h"
#include "d88/image_file_check.h"
#include "d88/raw_export.h"
#include "d88/raw_image.h"
#include "edit/repair.h"
#include "fs/file_system.h"
#include "info/listing.h"
#include "inspect/compare.h"
#include "inspect/dat_file.h"
#include "inspect/disk_map.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"
#include "inspect/identify.h"
#include "inspect/xml_tree.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk_walk.h"

namespace {

using Json = nlohmann::ordered_json;

std::string lastText;                 // what the last call returned
std::vector<std::uint8_t> cut;        // the files of the last d88webCut(), one after another
std::vector<std::uint8_t> diskFiles;  // the files of the last d88webDiskFiles(), one after another
std::vector<std::uint8_t> diskImage;  // the file of the last d88webDiskImage()
std::vector<std::uint8_t> repaired;   // the file of the last d88webRepair()
std::vector<std::uint8_t> rawExport;  // the raw image of the last d88webRawDisk()
std::vector<DatFile> dats;            // the dats given, in order
std::shared_ptr<const DatIndex> datIndex;  // of `dats`; null before the first

// Runs `make` and keeps its text for the caller; null when memory ran out.
template <typename Make>
const char* keep(Make make) {
  try {
    lastText.clear();
    lastText.shrink_to_fit();
    lastText = make();
    return lastText.c_str();
  } catch (const std::bad_alloc&) {
    lastText.clear();
    lastText.shrink_to_fit();
    return nullptr;
  }
}

std::string listingOf(const std::uint8_t* data, int size, const char* name,
                      ListingOptions options) {
  options.dats = datIndex;
  d88::D88Image image;
  image.openBytes(data, static_cast<std::size_t>(size));
  ImageOutcome outcome;
  return listingText(image, name, options, &outcome);
}

// Opens `image` on the `size` bytes at `data` as their disks are read: a raw
// sector image as the D88 disk that holds its sectors, kept in `*storage`.
void openDisks(d88::D88Image& image, const std::uint8_t* data, int size,
               std::vector<std::uint8_t>* storage) {
  image.openBytes(data, static_cast<std::size_t>(size));
  const d88::ImageFileCheck check = d88::checkImageFile(image);
  if (check.raw) d88::openRawImage(image, *check.raw, storage, &image);
}

// One track's cells: runs of equal cells (a crafted track repeats one
// record thousands of times) as one cell with a count, at most
// kPageMapRuns of them, and what lies beyond counted by mark.
Json trackCells(const TrackMapRuns& runs) {
  Json shown = Json::array();
  for (const MapRun& run : runs.shown) {
    const MapCell& cell = run.cell;
    shown.push_back({cell.c, cell.h, cell.r, cell.n, std::string(1, cell.mark), run.count});
  }
  Json beyond = Json::object();
  for (const auto& [mark, count] : runs.beyond) beyond[std::string(1, mark)] = count;
  return {{"cells", shown}, {"beyond", beyond}};
}

// The tree of an XML document as the page sends it: {"n": name, "a":
// [[name, value]...], "t": text, "c": [children]}; false when it nests
// deeper than an XML dat may.
bool elementOf(const nlohmann::json& json, int depth, XmlElement* element) {
  if (depth > kMostXmlDepth || !json.is_object()) return false;
  const auto name = json.find("n"), text = json.find("t"), attributes = json.find("a"),
             children = json.find("c");
  if (name == json.end() || !name->is_string() || text == json.end() || !text->is_string() ||
      attributes == json.end() || !attributes->is_array() || children == json.end() ||
      !children->is_array()) {
    return false;
  }
  element->name = name->get<std::string>();
  element->text = text->get<std::string>();
  for (const nlohmann::json& attribute : *attributes) {
    if (!attribute.is_array() || attribute.size() != 2 || !attribute[0].is_string() ||
        !attribute[1].is_string()) {
      return false;
    }
    element->attributes.emplace_back(attribute[0].get<std::string>(),
                                     attribute[1].get<std::string>());
  }
  for (const nlohmann::json& child : *children) {
    element->children.emplace_back();
    if (!elementOf(child, depth + 1, &element->children.back())) return false;
  }
  return true;
}

// Keeps `dat`, read or not, and says so: {"form", "name", "entries"}, or
// {"failed": why}.
std::string keptDat(bool read, DatFile dat, const std::string& why) {
  if (!read) return Json{{"failed", why}}.dump();
  Json said = {{"form", dat.form}, {"name", dat.name}, {"entries", dat.entries.size()}};
  dats.push_back(std::move(dat));
  datIndex = std::make_shared<const DatIndex>(dats);
  return said.dump();
}

}  // namespace

extern "C" {

// What the `size` bytes at `data` are, by the check d88info makes before it
// lists a file: "image" (a D88 image), "archive" (no image, and its first
// bytes are those of an archive or a compressed file, whose members may be
// images) or "other". The page reads a folder's images and archives and
// only counts the other files.
EMSCRIPTEN_KEEPALIVE const char* d88webFileKind(const std::uint8_t* data, int size) {
  return keep([&] {
    d88::D88Image image;
    image.openBytes(data, static_cast<std::size_t>(size));
    if (d88::checkImageFile(image).isImage) return std::string("image");
    const d88::FileSignature* signature = d88::findFileSignature(
        data, std::min(static_cast<std::size_t>(size), d88::kSignatureBytes));
    return std::string(signature != nullptr && signature->archive ? "archive" : "other");
  });
}

// The JSON document of `d88info --json` for the `size` bytes at `data`,
// named `name`, on one line: with every record of every track when
// `sectors` is set (`-s`), with the disks' files when `files` is (`--files`).
EMSCRIPTEN_KEEPALIVE const char* d88webReport(const std::uint8_t* data, int size, const char* name,
                                              int sectors, int files) {
  return keep([&] {
    ListingOptions options;
    options.json = true;
    options.sectors = sectors != 0;
    options.files = files != 0;
    return listingOf(data, size, name, options);
  });
}

// The text listing of `d88info`; the page draws the map itself.
EMSCRIPTEN_KEEPALIVE const char* d88webListing(const std::uint8_t* data, int size,
                                               const char* name) {
  return keep([&] { return listingOf(data, size, name, ListingOptions{}); });
}

// The map of disk `disk` as JSON: {"disk", "cylinders": [[track of head 0,
// track of head 1]]}, each track {"cells": [[c, h, r, n, mark, count]],
// "beyond": {mark: cells not shown}}, the marks those of `d88info --map`;
// null for a disk whose header can't be read.
EMSCRIPTEN_KEEPALIVE const char* d88webMap(const std::uint8_t* data, int size, int disk) {
  return keep([&] {
    d88::D88Image image;
    std::vector<std::uint8_t> rawDisk;
    openDisks(image, data, size, &rawDisk);
    if (disk < 0 || disk >= image.diskCount()) return std::string("null");
    const DiskReport report = inspectDisk(image, disk);
    if (!report.headerRead) return std::string("null");
    int lastTrack = -1;
    for (const TrackSummary& track : report.tracks) lastTrack = std::max(lastTrack, track.track);
    const std::vector<TrackMapRuns> tracks = diskMapRuns(report, kPageMapRuns);
    Json cylinders = Json::array();
    for (int cylinder = 0; cylinder <= lastTrack / 2; ++cylinder) {
      Json heads = Json::array();
      for (int head = 0; head < 2; ++head) {
        heads.push_back(trackCells(tracks[static_cast<std::size_t>(2 * cylinder + head)]));
      }
      cylinders.push_back(std::move(heads));
    }
    return Json{{"disk", disk}, {"cylinders", cylinders}}.dump();
  });
}

// What `d88cut` does with the image: {"recognised": disks recognised,
// "files": [{"name", "offset", "length"}] into d88webCutBytes(), "warnings":
// the lines d88cut writes to standard error}. The files hold the last
// recognised disk's runs, as d88cut's do. Bytes that hold no image give
// {"notAnImage": d88cut's sentence}.
EMSCRIPTEN_KEEPALIVE const char* d88webCut(const std::uint8_t* data, int size, const char* name) {
  return keep([&] {
    d88::D88Image image;
    image.openBytes(data, static_cast<std::size_t>(size));
    const d88::ImageFileCheck check = d88::checkImageFile(image);
    if (!check.isImage) return Json{{"notAnImage", d88::notAnImageSentence(name, check)}}.dump();
    std::vector<std::uint8_t> rawDisk;
    if (check.raw) d88::openRawImage(image, *check.raw, &rawDisk, &image);
    const CutInMemory made = cutInMemory(image, name);
    cut.clear();
    Json list = Json::array();
    for (const auto& [file, bytes] : made.files) {
      list.push_back({{"name", file}, {"offset", cut.size()}, {"length", bytes.size()}});
      cut.insert(cut.end(), bytes.begin(), bytes.end());
    }
    return Json{{"recognised", made.recognised}, {"files", list}, {"warnings", made.warnings}}
        .dump();
  });
}

// Whether the member `name` of a ZIP archive, the `size` bytes at `data`, is
// a disk image: named as one, or one by the rule that judges files, as the
// tools judge members.
EMSCRIPTEN_KEEPALIVE int d88webIsImageMember(const std::uint8_t* data, int size, const char* name) {
  return hasImageExtension(name) || memberIsImage(data, static_cast<std::size_t>(size), nullptr);
}

// The bounds on a ZIP archive's members that the tools read it by, and the
// findings that say a member was not read for them: {"memberLimit",
// "decompressedLimit", "tooLarge": {"code", "message"}, "encrypted": {"code",
// "message"}, "stopped": {"code", "message"}}, the last for a reading that
// stopped in the member `member`.
EMSCRIPTEN_KEEPALIVE const char* d88webArchiveBounds(const char* member) {
  return keep([&] {
    const auto asJson = [](const Finding& finding) {
      return Json{{"code", findingCodeName(finding.code)}, {"message", finding.message}};
    };
    return Json{{"memberLimit", kMemberLimit},
                {"decompressedLimit", kDecompressedLimit},
                {"tooLarge", asJson(memberTooLargeFinding(kMemberLimit))},
                {"encrypted", asJson(memberEncryptedFinding())},
                {"stopped", asJson(decompressedLimitFinding(kDecompressedLimit, member))}}
        .dump();
  });
}

// The files of disk `disk`'s file system: [{"index", "offset", "length"}]
// into d88webDiskFilesBytes(), one for each of the report's "files" that is
// no folder (index: its place there); [] when the disk has none.
EMSCRIPTEN_KEEPALIVE const char* d88webDiskFiles(const std::uint8_t* data, int size, int disk) {
  return keep([&] {
    d88::D88Image image;
    std::vector<std::uint8_t> rawDisk;
    openDisks(image, data, size, &rawDisk);
    diskFiles.clear();
    Json list = Json::array();
    if (!image.selectDisk(disk)) return list.dump();
    const std::optional<FileSystem> fileSystem = readFileSystem(image);
    if (!fileSystem) return list.dump();
    for (std::size_t index = 0; index < fileSystem->files.size(); ++index) {
      const DiskFile& file = fileSystem->files[index];
      if (file.folder) continue;
      std::int64_t missing = 0;
      const std::vector<std::uint8_t> bytes = readFileBytes(image, *fileSystem, file, &missing);
      list.push_back({{"index", index}, {"offset", diskFiles.size()}, {"length", bytes.size()}});
      diskFiles.insert(diskFiles.end(), bytes.begin(), bytes.end());
    }
    return list.dump();
  });
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* d88webDiskFilesBytes() { return diskFiles.data(); }

// Disk `disk` as a D88 file of its own, in the canonical layout, as d88edit
// split writes it (a raw image's disk as d88edit import does): its length
// in bytes, the bytes at d88webDiskImageBytes(); -1 when it can't be read
// or written.
EMSCRIPTEN_KEEPALIVE int d88webDiskImage(const std::uint8_t* data, int size, int disk) {
  diskImage.clear();
  d88::D88Image image;
  std::vector<std::uint8_t> rawDisk;
  openDisks(image, data, size, &rawDisk);
  d88::DiskToWrite toWrite;
  if (!d88::readDiskToWrite(image, disk, &toWrite)) return -1;
  std::string why;
  if (!d88::appendD88Disk(toWrite, 0, &diskImage, &why)) return -1;
  return static_cast<int>(diskImage.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* d88webDiskImageBytes() { return diskImage.data(); }

// The image repaired as `d88edit repair` repairs it: {"changes": [...],
// "length"} with the changes of `d88edit repair --json` and the repaired
// file's length, its bytes at d88webRepairBytes(); {"changes": null} for a
// raw sector image (which has no D88 layout to mend) or bytes that hold no
// image, {"failed": why} when a disk can't be read or written.
EMSCRIPTEN_KEEPALIVE const char* d88webRepair(const std::uint8_t* data, int size) {
  return keep([&] {
    repaired.clear();
    repaired.shrink_to_fit();
    d88::D88Image image;
    image.openBytes(data, static_cast<std::size_t>(size));
    const d88::ImageFileCheck check = d88::checkImageFile(image);
    if (!check.isImage || check.raw || image.diskCount() == 0)
      return std::string(R"({"changes":null})");
    std::vector<RepairChange> changes;
    std::string why;
    if (!repairFile(image, &repaired, &changes, &why)) {
      return Json{{"failed", why}}.dump();
    }
    return R"({"changes":)" + changesJson(changes) + R"(,"length":)" +
           std::to_string(repaired.size()) + "}";
  });
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* d88webRepairBytes() { return repaired.data(); }

// Disk `disk` as a raw sector image, as `d88edit export` writes it in the
// geometry its tracks take: {"geometry": "C/H/S/BYTES", "losses": [what the
// raw image can't hold, a sentence each], "length"}, its bytes at
// d88webRawDiskBytes() only when nothing is lost ("length" 0 otherwise);
// null when the disk can't be read or its tracks have no raw image's shape.
EMSCRIPTEN_KEEPALIVE const char* d88webRawDisk(const std::uint8_t* data, int size, int disk) {
  return keep([&] {
    rawExport.clear();
    rawExport.shrink_to_fit();
    d88::D88Image image;
    std::vector<std::uint8_t> storage;
    openDisks(image, data, size, &storage);
    if (!image.selectDisk(disk)) return std::string("null");
    const std::optional<d88::RawGeometry> geometry = d88::rawGeometryOfDisk(image);
    if (!geometry) return std::string("null");
    d88::RawExport raw = d88::exportRaw(image, *geometry);
    if (raw.losses.empty()) rawExport = std::move(raw.bytes);
    return Json{{"geometry", d88::geometryText(*geometry)},
                {"losses", raw.losses},
                {"length", rawExport.size()}}
        .dump();
  });
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* d88webRawDiskBytes() { return rawExport.data(); }

// The two images A (the `sizeA` bytes at `dataA`, named `nameA`) and B
// compared as `d88info --compare` compares them: {"comparison": its JSON
// document, "text": its text}; {"notAnImage": name} when one holds no image.
EMSCRIPTEN_KEEPALIVE const char* d88webCompare(const std::uint8_t* dataA, int sizeA,
                                               const char* nameA, const std::uint8_t* dataB,
                                               int sizeB, const char* nameB) {
  return keep([&] {
    d88::D88Image a, b;
    std::vector<std::uint8_t> rawA, rawB;
    openDisks(a, dataA, sizeA, &rawA);
    openDisks(b, dataB, sizeB, &rawB);
    for (const auto& [image, name] : {std::pair{&a, nameA}, std::pair{&b, nameB}}) {
      if (!d88::checkImageFile(*image).isImage) return Json{{"notAnImage", name}}.dump();
    }
    const Comparison comparison = compareImages(a, b);
    return R"({"comparison":)" + forms::comparisonJson(comparison, nameA, nameB) +
           R"(,"text":)" + Json(forms::comparisonText(comparison, nameA, nameB)).dump() + "}";
  });
}

// Reads the dat file of the `size` bytes at `data`, named `name` (its text
// form; the page parses XML itself, d88webAddXmlDat()), and keeps it for the
// reports and listings that follow: {"form", "name", "entries"} or
// {"failed": why}.
EMSCRIPTEN_KEEPALIVE const char* d88webAddDat(const std::uint8_t* data, int size,
                                              const char* name) {
  return keep([&] {
    DatFile dat;
    dat.path = name;
    std::string why;
    const bool read = readDat(
        std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)), &dat,
        &why);
    return keptDat(read, std::move(dat), why);
  });
}

// The same for an XML dat that the page has parsed, its document element's
// tree as JSON (elementOf()).
EMSCRIPTEN_KEEPALIVE const char* d88webAddXmlDat(const char* tree, const char* name) {
  return keep([&] {
    DatFile dat;
    dat.path = name;
    std::string why = "its XML elements nest more than " + std::to_string(kMostXmlDepth) + " deep";
    XmlElement root;
    const nlohmann::json json = nlohmann::json::parse(tree, nullptr, false);
    const bool read = elementOf(json, 1, &root) && readXmlDat(root, &dat, &why);
    return keptDat(read, std::move(dat), why);
  });
}

// The bytes of the files of the last d88webCut().
EMSCRIPTEN_KEEPALIVE const std::uint8_t* d88webCutBytes() { return cut.data(); }

}  // extern "C"
