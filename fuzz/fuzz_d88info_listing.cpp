// libFuzzer target, the thorough one of d88info's two: takes the input as a
// D88 image in memory and writes the whole d88info listing of it: the text
// with every track's records and the map, the JSON document with the same,
// the brief form and the findings of --check. The JSON must parse back, and
// what it says must agree with the reader's own answers: the disks, the
// present tracks, the records each walk visits, the findings' places and
// counts, the system-disk verdict and what each output's run supplies.
// Larger inputs and a few hundred executions a second; fuzz_d88info runs the
// forms one at a time on small ones.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "contract.h"
#include "d88/d88_image.h"
#include "info/listing.h"
#include "inspect/disk_records.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk.h"
#include "reader_answers.h"

namespace {

using Json = nlohmann::json;

// The listing of `image` with `options`.
std::string listing(d88::D88Image& image, const ListingOptions& options) {
  ImageOutcome outcome;
  std::string text = listingText(image, "fuzz.d88", options, &outcome);
  require(outcome.disks.size() <= static_cast<std::size_t>(image.diskCount()), "disks listed");
  return text;
}

// The records of the track's walk as the listing writes them. `*meant` is
// the count the listing may read instead of the walk's (the walk then ends
// after that many records): k for a walk whose first k records all count
// k x 256, as an old converter wrote k with its bytes swapped; else 0.
std::vector<Json> walkedRecords(d88::D88Image& image, int track, d88::TrackEnd* end, int* meant) {
  std::vector<Json> records;
  int stored = -1;
  *meant = 0;
  *end = image.walkTrack(track, [&](const d88::TrackRecord& record) {
    if (stored < 0) {
      stored = record.count;
      *meant = swappedCount(stored);
    }
    if (static_cast<int>(records.size()) < *meant && record.count != stored) *meant = 0;
    records.push_back({{"c", record.c},
                       {"h", record.h},
                       {"r", record.r},
                       {"n", record.n},
                       {"dataLength", record.dataLength},
                       {"density", record.density},
                       {"deleted", record.deleted != 0},
                       {"status", record.status}});
    return true;
  });
  if (static_cast<int>(records.size()) < *meant) *meant = 0;
  return records;
}

// A track's sectors with the records named from an earlier track's walk
// taken from that track's: the records of its walk.
std::vector<Json> expandedSectors(const Json& sectors,
                                  const std::map<int, std::vector<Json>>& earlier, int track) {
  std::vector<Json> records;
  for (const Json& sector : sectors) {
    if (!sector.contains("recordsOfTrack")) {
      records.push_back(sector);
      continue;
    }
    const int listedAt = sector.at("recordsOfTrack");
    const auto found = earlier.find(listedAt);
    require(listedAt < track && found != earlier.end(), "records named from an earlier track");
    const std::size_t from = sector.at("from");
    const std::size_t count = sector.at("count");
    require(count > 0 && from + count <= found->second.size(), "records within that walk");
    records.insert(records.end(), found->second.begin() + static_cast<std::ptrdiff_t>(from),
                   found->second.begin() + static_cast<std::ptrdiff_t>(from + count));
  }
  return records;
}

void checkDisk(d88::D88Image& image, const Json& disk, int index) {
  require(disk.at("index") == index, "disks in chain order");
  require(disk.at("fileOffset") == image.diskFileOffset(index), "the disk's offset");
  require(disk.at("headerRead") == image.selectDisk(index), "the header was read");
  if (!disk.at("headerRead")) return;
  require(disk.at("sizeField") == image.diskSizeField(), "the size field");
  require(disk.at("mediaType") == image.mediaType(), "the media byte");

  const Json& tracks = disk.at("tracks");
  // The records of each track listed so far, for the stretches a later one
  // names.
  std::map<int, std::vector<Json>> trackRecords;
  int present = 0, formatted = 0, missing = 0, unused = 0;
  std::size_t listed = 0;
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    if (!image.trackPresent(track)) continue;
    const bool inRun = listed < tracks.size() && tracks[listed].contains("lastTrack") &&
                       tracks[listed].at("track") <= track &&
                       tracks[listed].at("lastTrack") >= track;
    if (listed == tracks.size() || (tracks[listed].at("track") != track && !inRun)) {
      // Not a track: an entry with no room for a record before the disk's
      // end, or an entry of a 672-byte header's track data.
      const bool atEnd = tableEntry(image, track) + 16 > image.diskExtent();
      require(atEnd || track >= 160, "every present track listed, in index order");
      if (atEnd) ++unused;
      continue;
    }
    ++present;
    d88::TrackEnd end;
    int meant = 0;
    std::vector<Json> walked = walkedRecords(image, track, &end, &meant);
    // An entry with "lastTrack" stands for the tracks up to it.
    const Json& entry = tracks[listed];
    if (!entry.contains("lastTrack") || entry.at("lastTrack") == track) ++listed;
    if (entry.contains("lastTrack")) {
      require(entry.at("lastTrack") > entry.at("track"), "a run of more than one track");
    }
    if (entry.contains("sameAs")) {
      // Listed once, at the first track that starts at the same offset.
      const int first = entry.at("sameAs");
      require(first < track && tableEntry(image, first) == tableEntry(image, track),
              "a shared run of records names a track that starts there");
      require(entry.at("sectors").empty(), "a shared run listed once");
    } else {
      const std::vector<Json> listedRecords =
          expandedSectors(entry.at("sectors"), trackRecords, track);
      if (meant > 0 && listedRecords.size() == static_cast<std::size_t>(meant)) {
        walked.resize(listedRecords.size());
        end = d88::TrackEnd::kCountReached;
      }
      require(listedRecords == walked, "the records the walk visits, field by field");
    }
    const int records = static_cast<int>(walked.size());
    trackRecords[track] = walked;
    const char* state = records > 0                             ? "formatted"
                        : end == d88::TrackEnd::kHeaderCutShort ? "missing"
                                                                : "unformatted";
    require(entry.at("state") == state, "the state");
    if (records > 0) ++formatted;
    if (records == 0 && end == d88::TrackEnd::kHeaderCutShort) ++missing;
  }
  require(listed == tracks.size(), "no track listed that isn't present");
  require(disk.at("presentTracks") == present, "the present tracks");
  require(disk.at("unusedEntries") <= unused, "the unused entries");
  const Json& layout = disk.at("layout");
  require(layout.at("formattedTracks") == formatted, "the formatted tracks");
  require(layout.at("missingTracks") == missing, "the missing tracks");
  require(layout.at("unformattedTracks") == present - formatted - missing,
          "the unformatted tracks");
  require(disk.at("contentSha256").is_null() == (formatted == 0),
          "content exactly when a track is formatted");

  image.setSectorRange(kFirstSector, kLastSector);
  std::vector<std::uint8_t> boot(kBootSectorBytes);
  const bool system = isSystemDisk(image, boot.data());
  require(disk.at("systemDisk") == system, "the system-disk verdict");
  const Json& outputs = disk.at("outputs");
  if (!system) {
    require(outputs.empty(), "outputs only for the system disk");
    return;
  }
  const std::vector<Cut> plan = extractionPlan();
  require(outputs.size() == plan.size(), "one verdict per output");
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Cut& cut = plan[i];
    const bool whole = runIsWhole(image, cut);
    const Json& output = outputs[i];
    require(output.at("name") == cut.name && output.at("length") == cut.length, "the output");
    require(output.at("supplied") <= cut.length, "supplied within the length");
    require((output.at("supplied") == cut.length) == whole, "complete exactly when the run is");
    require(output.at("gaps").empty() == whole, "gaps exactly when the run is short");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  d88::D88Image image;
  require(image.openBytes(data, size), "memory opens");
  ListingOptions options;
  options.sectors = true;
  options.map = true;
  const std::string text = listing(image, options);
  require(!text.empty(), "a text listing");

  options.json = true;
  options.compat = true;
  const Json document = Json::parse(listing(image, options));  // throws, and aborts, if broken
  require(document.at("version") == 7, "version 7");
  const Json& findings = document.at("findings");
  const bool notAnImage = std::any_of(findings.begin(), findings.end(), [](const Json& finding) {
    return finding.at("code") == "not-an-image";
  });
  require(!notAnImage || findings.size() == 1, "a file that is no image has that one finding");
  // A raw sector image is one disk, read as the D88 disk of its sectors,
  // whose facts the tests check; here only that it is one.
  if (document.at("format") == "raw") {
    require(document.at("diskCount") == 1 && document.at("disks")[0].at("sizeField").is_null(),
            "a raw image is one disk, with no size field");
    return 0;
  }
  require(document.at("format") == (notAnImage ? Json(nullptr) : Json("d88")), "the format");
  const int disks = notAnImage ? 0 : image.diskCount();
  // Each of the five readers judged, with a reason exactly when it doesn't
  // accept the image, and the disk and track of it within the chain.
  if (!notAnImage) {
    const Json& readers = document.at("readers");
    require(readers.size() == 5, "five readers judged");
    for (const Json& reader : readers) {
      const std::string verdict = reader.at("verdict");
      require(verdict == "accepts" || verdict == "misreads" || verdict == "reads-part" ||
                  verdict == "refuses",
              "a verdict of the four");
      require(reader.at("reason").is_null() == (verdict == "accepts"),
              "a reason exactly when it doesn't accept");
      require(reader.at("disk").is_null() ||
                  (reader.at("disk") >= 0 && reader.at("disk") < image.diskCount()),
              "a reader's disk is one of the chain");
      require(reader.at("track").is_null() ||
                  (reader.at("track") >= 0 && reader.at("track") < d88::D88Image::kTrackCount),
              "a reader's track is in the table");
    }
  }
  require(document.at("diskCount") == disks, "the disk count");
  const Json& listed = document.at("disks");
  require(listed.size() == static_cast<std::size_t>(disks), "one entry per disk");
  for (int index = 0; index < disks; ++index) checkDisk(image, listed[index], index);
  ListingOptions brief;
  brief.brief = true;
  require(!listing(image, brief).empty(), "a brief listing");
  ListingOptions check;
  check.check = true;
  const std::string checked = listing(image, check);
  require(static_cast<std::size_t>(std::count(checked.begin(), checked.end(), '\n')) ==
              document.at("findings").size(),
          "a line per finding");

  std::vector<int> findingsOfDisk(static_cast<std::size_t>(disks), 0);
  for (const Json& finding : document.at("findings")) {
    if (finding.contains("disk")) ++findingsOfDisk.at(finding.at("disk").get<std::size_t>());
  }
  for (int index = 0; index < disks; ++index) {
    const Json& disk = listed[index];
    if (!disk.at("headerRead")) continue;
    require(disk.at("findingCount") == findingsOfDisk[index], "a disk's findings counted");
    require(disk.at("crc32").get<std::string>().size() == 8 &&
                disk.at("sha1").get<std::string>().size() == 40 &&
                (disk.at("contentSha256").is_null() ||
                 disk.at("contentSha256").get<std::string>().size() == 64),
            "fingerprints of their lengths");
    require(!disk.at("cutsCompletely") || disk.at("systemDisk"), "only a system disk is cut");
  }
  for (const Json& finding : document.at("findings")) {
    require(!finding.at("message").get<std::string>().empty(), "a finding says what it is");
    if (finding.contains("disk")) {
      const int disk = finding.at("disk");
      require(disk >= 0 && disk < disks, "a finding's disk is one of the chain");
      if (finding.contains("track")) {
        const int track = finding.at("track");
        const int last = finding.at("tracks").at(1);
        const int count = finding.at("count");
        require(track >= 0 && track <= last && last < d88::D88Image::kTrackCount,
                "a finding's tracks are in the table");
        require(count >= 1 && count <= last - track + 1, "a finding's tracks counted");
      }
    }
  }
  return 0;
}
