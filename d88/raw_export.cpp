/*
 * Turns the disk selected in a D88 image into a flat run of sectors. One function lets the
 * formatted tracks vote on a geometry; the other takes a geometry, from that vote or elsewhere,
 * and fills a zeroed buffer track by track. Both walk a track's records to judge them, but the
 * exported bytes come from the sector search, so the walk serves the report of losses and not the
 * data.
 */
#include "d88/raw_export.h"

#include <map>
#include <utility>

#include "d88/format.h"

namespace d88 {

namespace {

constexpr int kLargestSizeCode = 7;  // 16,384 bytes

// A track's records as its walk visits them.
std::vector<TrackRecord> recordsOf(D88Image& image, int track) {
  std::vector<TrackRecord> records;
  image.walkTrack(track, [&records](const TrackRecord& record) {
    records.push_back(record);
    return true;
  });
  return records;
}

// "1 record with ...", "2 records with ...".
std::string counted(int count, const std::string& what) {
  return std::to_string(count) + (count == 1 ? " record " : " records ") + what;
}

}  // namespace

std::optional<RawGeometry> rawGeometryOfDisk(D88Image& image) {
  // (sectors, size code): how many tracks have that shape, and the last.
  std::map<std::pair<int, int>, std::pair<int, int>> shapes;
  for (int track = 0; track < format::kTrackCount; ++track) {
    if (!image.trackPresent(track)) continue;
    const std::vector<TrackRecord> records = recordsOf(image, track);
    // A track that is present but walks to no record gets no vote; front() below needs at least
    // one record.
    if (records.empty()) continue;
    // Records R 1..S of one size, in any order, each once.
    std::vector<bool> seen(records.size() + 1, false);
    bool shaped = true;
    for (const TrackRecord& record : records) {
      const bool inRange = record.r >= 1 && record.r <= static_cast<int>(records.size());
      // inRange stands before seen[record.r], so an R past the record count never indexes beyond
      // the vector. When n records all lie in 1..n and none repeats, each R is there once: R 1, 2,
      // 2 fails on the second 2, and R 1, 2, 4 fails because 4 exceeds the count of 3.
      shaped = shaped && record.n == records.front().n && inRange && !seen[record.r];
      if (inRange) seen[record.r] = true;
    }
    // A raw image's sectors are 128 to 16,384 bytes (and R 1..S, a byte,
    // holds at most 255 a track).
    shaped = shaped && records.front().n <= kLargestSizeCode;
    if (shaped) {
      std::pair<int, int>& shape = shapes[{static_cast<int>(records.size()), records.front().n}];
      ++shape.first;
      shape.second = track;
    }
  }
  if (shapes.empty()) return std::nullopt;
  auto most = shapes.begin();
  for (auto each = shapes.begin(); each != shapes.end(); ++each) {
    // Only a strictly higher count replaces the leader, so a tie goes to the shape that comes
    // first in the map: fewer sectors, then the smaller size code.
    if (each->second.first > most->second.first) most = each;
  }
  RawGeometry geometry;
  const int media = image.mediaType();
  geometry.heads = media == format::kMedia1D || media == format::kMedia1DD ? 1 : 2;
  // With two heads, a last track of 79 gives 79 / 2 + 1 = 40 cylinders; 78 gives 40 as well, so
  // the last cylinder is counted whole.
  geometry.cylinders = most->second.second / geometry.heads + 1;
  geometry.sectors = most->first.first;
  geometry.sectorBytes = format::kSizeCodeZeroBytes << most->first.second;
  geometry.mediaType = media;
  geometry.source = GeometrySource::kGiven;
  if (geometry.bytes() > kRawImageLimit) return std::nullopt;
  return geometry;
}

RawExport exportRaw(D88Image& image, const RawGeometry& geometry) {
  RawExport result;
  result.bytes.assign(static_cast<std::size_t>(geometry.bytes()), 0);
  const int n = geometry.sizeCode();
  const int tracks = geometry.cylinders * geometry.heads;
  std::size_t at = 0;
  for (int track = 0; track < format::kTrackCount; ++track) {
    if (!image.trackPresent(track)) {
      if (track < tracks) {
        result.losses.push_back("track " + std::to_string(track) + ": absent, written as zeros");
        // A track's place in a raw image depends on its index alone, so an absent one still takes
        // its full length; otherwise the tracks after it would land too early. With 16 sectors of
        // 256 bytes the step is 4,096.
        at += static_cast<std::size_t>(geometry.sectors) * geometry.sectorBytes;
      }
      continue;
    }
    const std::vector<TrackRecord> records = recordsOf(image, track);
    if (track >= tracks) {
      if (!records.empty()) {
        result.losses.push_back("track " + std::to_string(track) + ": past the geometry's " +
                                std::to_string(tracks) + " tracks, not written");
      }
      continue;
    }
    const int c = track / geometry.heads, h = track % geometry.heads;
    // Each place's sector as the search finds it.
    int missing = 0, shortOnes = 0;
    for (int r = 1; r <= geometry.sectors; ++r) {
      const int got =
          image.readSector(track, c, h, r, n, result.bytes.data() + at, geometry.sectorBytes);
      if (got == 0) {
        ++missing;
      } else if (got < geometry.sectorBytes) {
        ++shortOnes;
      }
      at += static_cast<std::size_t>(geometry.sectorBytes);
    }
    int deleted = 0, failed = 0, fm = 0, placeless = 0;
    std::vector<bool> placed(static_cast<std::size_t>(geometry.sectors) + 1, false);
    for (const TrackRecord& record : records) {
      // The first record with a place's identifiers claims it, and a repeat counts as placeless.
      // The range tests come before placed[record.r] to keep the index inside the vector. A
      // placeless record adds to no other count, while one with a place can add to all three
      // below.
      const bool fits = record.c == c && record.h == h && record.n == n && record.r >= 1 &&
                        record.r <= geometry.sectors && !placed[record.r];
      if (!fits) {
        ++placeless;
        continue;
      }
      placed[record.r] = true;
      if (format::hasDeletedMark(record.deleted)) ++deleted;
      if (format::isBadStatus(record.status)) ++failed;
      if (record.density == format::kFmDensity) ++fm;
    }
    const std::string name = "track " + std::to_string(track) + ": ";
    if (missing > 0) result.losses.push_back(name + counted(missing, "missing, written as zeros"));
    if (shortOnes > 0) {
      result.losses.push_back(name + counted(shortOnes, "short, the rest written as zeros"));
    }
    if (deleted > 0) result.losses.push_back(name + counted(deleted, "with the deleted-data mark"));
    if (failed > 0) result.losses.push_back(name + counted(failed, "with a read-error status"));
    if (fm > 0)
      result.losses.push_back(name + counted(fm, "in FM, which a raw image doesn't keep"));
    if (placeless > 0) {
      result.losses.push_back(name + counted(placeless, "with no place in the geometry"));
    }
  }
  return result;
}

}  // namespace d88
