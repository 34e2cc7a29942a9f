// libFuzzer target, the fast one of d88info's two: the input's first byte
// chooses the options of one listing (its bits: the records, JSON, the map,
// the brief form, only the findings, the map's colours), the rest is a D88
// image in memory, listed once in that form. Then each disk's report, the
// facts every form is written from, is checked against the reader's own
// answers: the present tracks, the records each walk visits, their
// repeated identifiers and most common C, H and N, the track states, the
// findings' places, the system-disk verdict and what each output's run
// supplies; with the map and the brief form, the web page's map against
// every cell of each track, drawing as many runs as the first byte's top
// two bits say, or with the colour bit as many as the page draws. Small
// inputs, so that this runs a thousand times a second;
// fuzz_d88info_listing checks the whole listing, JSON included, on larger
// ones.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "contract.h"
#include "d88/d88_image.h"
#include "d88/image_file_check.h"
#include "info/listing.h"
#include "inspect/disk_map.h"
#include "inspect/disk_report.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk.h"
#include "reader_answers.h"

namespace {

void checkTracks(d88::D88Image& image, const DiskReport& disk) {
  int present = 0, formatted = 0, missing = 0, unused = 0;
  std::size_t listed = 0;
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    if (!image.trackPresent(track)) continue;
    const std::uint32_t entry = tableEntry(image, track);
    if (listed == disk.tracks.size() || disk.tracks[listed].track != track) {
      // Not a track: an entry with no room for a record before the disk's
      // end, or an entry of a 672-byte header's track data.
      const bool atEnd = entry + 16 > image.diskExtent();
      require(atEnd || track >= 160, "every present track summed up, in index order");
      if (atEnd) ++unused;
      continue;
    }
    const TrackSummary& summary = disk.tracks[listed++];
    ++present;
    require(summary.start == image.diskFileOffset(disk.index) + std::int64_t{entry},
            "a track starts where its entry says");
    if (summary.sameAs >= 0) {
      require(summary.sameAs < track && tableEntry(image, summary.sameAs) == entry,
              "a shared run of records names an earlier track that starts there");
    }
    int records = 0;
    // A track whose count is read as swapped ends after the count meant.
    const int meant = summary.swappedCount != 0 ? swappedCount(summary.swappedCount) : 0;
    require(meant == 0 || summary.statedCount == meant, "a swapped count read as meant");
    // The identifiers and the C, H and N of the walk's records, which the
    // summary tallies for the whole walk or stretch by stretch, and the
    // most common of each (the smallest of those tied) as they are counted.
    static std::vector<std::uint32_t> ids;
    ids.clear();
    // Back to zeros after each track.
    static std::array<std::array<int, 256>, 3> values{};
    std::array<int, 3> common{}, commonCount{};
    const auto count = [&](std::size_t field, int value) {
      const int times = ++values[field][static_cast<std::size_t>(value)];
      if (times > commonCount[field] || (times == commonCount[field] && value < common[field])) {
        common[field] = value;
        commonCount[field] = times;
      }
    };
    const d88::TrackEnd end = image.walkTrack(track, [&](const d88::TrackRecord& record) {
      ++records;
      ids.push_back(recordId(record));
      count(0, record.c);
      count(1, record.h);
      count(2, record.n);
      return meant == 0 || records < meant;
    });
    require(summary.records == records && summary.end == end, "the records the walk visits");
    std::sort(ids.begin(), ids.end());
    const auto distinct = std::unique(ids.begin(), ids.end()) - ids.begin();
    require(summary.duplicates == records - distinct, "the records that repeat an identifier");
    require(summary.commonC == common[0] && summary.commonH == common[1] &&
                summary.commonN == common[2],
            "the most common C, H and N");
    for (const std::uint32_t id : ids) {
      values[0][id >> 24] = values[1][id >> 16 & 0xFF] = values[2][id & 0xFF] = 0;
    }
    const TrackState state = records > 0                             ? TrackState::kFormatted
                             : end == d88::TrackEnd::kHeaderCutShort ? TrackState::kMissing
                                                                     : TrackState::kUnformatted;
    require(summary.state == state, "the track's state");
    require(summary.counts.deleted + summary.duplicates <= 2 * records &&
                summary.counts.crcErrors + summary.counts.missingMarks <= records,
            "counts within the records");
    if (records > 0) ++formatted;
    if (state == TrackState::kMissing) ++missing;
  }
  require(listed == disk.tracks.size(), "no track summed up that isn't present");
  require(disk.presentTracks == present, "the present tracks");
  require(disk.unusedEntries <= unused, "the unused entries");
  require(disk.layout.formattedTracks == formatted && disk.layout.missingTracks == missing &&
              disk.layout.unformattedTracks == present - formatted - missing,
          "the tracks of each state");
  require(disk.fingerprint.contentSha256.empty() == (formatted == 0),
          "content exactly when a track is formatted");
  require(disk.fingerprint.crc32.size() == 8 && disk.fingerprint.sha1.size() == 40 &&
              (formatted == 0 || disk.fingerprint.contentSha256.size() == 64),
          "fingerprints of their lengths");
}

void checkOutputs(d88::D88Image& image, const DiskReport& disk) {
  image.setSectorRange(kFirstSector, kLastSector);
  std::vector<std::uint8_t> boot(kBootSectorBytes);
  require(disk.systemDisk == isSystemDisk(image, boot.data()), "the system-disk verdict");
  require(!disk.cutsCompletely() || disk.systemDisk, "only a system disk is cut");
  if (!disk.systemDisk) {
    require(disk.outputs.empty(), "outputs only for the system disk");
    return;
  }
  const std::vector<Cut> plan = extractionPlan();
  require(disk.outputs.size() == plan.size(), "one verdict per output");
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Cut& cut = plan[i];
    const bool whole = runIsWhole(image, cut);
    const OutputVerdict& output = disk.outputs[i];
    require(output.name == cut.name && output.length == cut.length, "the output");
    require(output.supplied <= cut.length, "supplied within the length");
    require((output.supplied == cut.length) == whole, "complete exactly when the run is");
    require(output.gaps.empty() == whole, "gaps exactly when the run is short");
  }
}

void checkFindings(const DiskReport& disk) {
  for (const Finding& finding : disk.findings) {
    require(!finding.message.empty(), "a finding says what it is");
    require(finding.disk == disk.index, "a disk's finding names it");
    if (finding.track < 0) continue;
    require(finding.track <= finding.lastTrack && finding.lastTrack < d88::D88Image::kTrackCount,
            "a finding's tracks are in the table");
    require(finding.trackCount >= 1 && finding.trackCount <= finding.lastTrack - finding.track + 1,
            "a finding's tracks counted");
  }
}

// The web page's map, found from the disk's stretches, against the runs of
// each track's cells taken one by one.
void checkPageMap(const DiskReport& disk, std::size_t maxRuns) {
  const std::vector<TrackMapRuns> runs = diskMapRuns(disk, maxRuns);
  require(runs.size() == std::size_t{d88::D88Image::kTrackCount}, "a map for each track index");
  // The map of a track with no records is its one cell, as it is there.
  // A track that counts thousands of records past the end of the file would
  // have as many cells to take one by one: those few are left out.
  for (const TrackSummary& summary : disk.tracks) {
    if (!summary.formatted() || summary.missingRecords() > 1000) continue;
    const int track = summary.track;
    const TrackMapRuns& found = runs[static_cast<std::size_t>(track)];
    const TrackMapRuns expected = runsOfCells(trackMapCells(disk, track), maxRuns);
    require(found.beyond == expected.beyond && found.shown.size() == expected.shown.size(),
            "the page's map: the runs drawn and the cells counted");
    for (std::size_t k = 0; k < found.shown.size(); ++k) {
      const MapRun& a = found.shown[k];
      const MapRun& b = expected.shown[k];
      require(a.count == b.count && a.cell.c == b.cell.c && a.cell.h == b.cell.h &&
                  a.cell.r == b.cell.r && a.cell.n == b.cell.n && a.cell.mark == b.cell.mark,
              "the page's map: each run drawn");
    }
  }
}

// The number of lines of `text`, each of which must end in a newline.
std::size_t wholeLines(const std::string& text) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    require(text.find('\n', at) != std::string::npos, "whole lines");
    ++lines;
  }
  return lines;
}

}  // namespace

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
  d88::D88Image image;
  require(image.openBytes(data + 1, size - 1), "memory opens");
  // Each disk's report is checked as the listing hands it over.
  int findings = 0;
  options.listed = [&](const DiskReport& disk) {
    // A raw sector image's disk is that of the D88 made of its sectors,
    // which the tests check; here only that it is one disk.
    if (disk.raw) {
      require(disk.index == 0 && disk.headerRead, "a raw image is one disk");
      findings += static_cast<int>(disk.findings.size());
      return;
    }
    require(disk.fileOffset == image.diskFileOffset(disk.index), "the disk's offset");
    require(disk.headerRead == image.selectDisk(disk.index), "the header was read");
    if (!disk.headerRead) return;
    require(disk.sizeField == image.diskSizeField() && disk.mediaType == image.mediaType(),
            "the size field and the media byte");
    checkTracks(image, disk);
    checkOutputs(image, disk);
    checkFindings(disk);
    // The page's map, on a quarter of the inputs: those whose brief
    // listing draws no map, which are listed quickly. Few runs drawn, so
    // that what is counted past them is checked too.
    if (options.map && options.brief) {
      checkPageMap(disk, options.colour ? kPageMapRuns : choice >> 6);
    }
    findings += static_cast<int>(disk.findings.size());
  };
  ImageOutcome outcome;
  const std::string text = listingText(image, "fuzz.d88", options, &outcome);
  require(outcome.disks.size() <= static_cast<std::size_t>(image.diskCount()), "disks listed");
  if (options.check) {
    require(wholeLines(text) == static_cast<std::size_t>(outcome.findings), "a line per finding");
  } else {
    // The JSON document is parsed and checked field by field in
    // fuzz_d88info_listing; parsing it here would take a tenth of the time.
    require(!text.empty() && text.back() == '\n', "a listing of whole lines");
  }
  // A file that is no image is listed with that one finding and no disk.
  if (!d88::checkImageFile(image).isImage) {
    require(outcome.disks.empty() && outcome.findings == 1, "no image: one finding, no disk");
  }
  require(findings <= outcome.findings, "every disk's findings in the listing");
  return 0;
}
