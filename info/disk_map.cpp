#include "info/disk_map.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

namespace {

// At most this many characters are drawn for one track.
constexpr std::size_t kMaxTrackWidth = 32;

const char* colourOf(char mark) {
  switch (mark) {
    case kMapGood:
      return "\x1b[32m";
    case kMapDeleted:
      return "\x1b[33m";
    case kMapBadStatus:
    case kMapNeeded:
      return "\x1b[1;31m";
    case kMapShort:
      return "\x1b[35m";
    case kMapDuplicate:
      return "\x1b[36m";
    default:
      return "\x1b[2m";
  }
}

// The cell of a record: the mark of its worst state.
MapCell recordCell(const TrackRecord& record, bool repeated) {
  // 0x10 is the status of a deleted-data sector read cleanly.
  const bool badStatus = record.status != 0 && record.status != 0x10;
  char mark = kMapGood;
  if (badStatus) {
    mark = kMapBadStatus;
  } else if (record.dataPresent < record.dataLength || record.n > 7 ||
             record.dataLength < kSizeCodeZeroBytes << record.n) {
    mark = kMapShort;
  } else if (repeated) {
    mark = kMapDuplicate;
  } else if (record.deleted != 0) {
    mark = kMapDeleted;
  }
  return {record.c, record.h, record.r, record.n, mark};
}

// The cells of the records of a formatted track, in R order, records of one
// R in walk order.
std::vector<MapCell> recordCells(const DiskRecords& records, int track) {
  std::vector<MapCell> cells;
  std::unordered_set<std::uint32_t> seen;
  forEachRecord(records, track, [&](const TrackRecord& record) {
    cells.push_back(recordCell(record, !seen.insert(recordId(record)).second));
    return true;
  });
  std::stable_sort(cells.begin(), cells.end(),
                   [](const MapCell& a, const MapCell& b) { return a.r < b.r; });
  return cells;
}

// The first `maxCells` cells of `summary`'s formatted track, from those of
// its records (`cells`, in R order): the sectors an output lacks marked or
// added at their R, then the records the file's end took.
std::vector<MapCell> trackCells(std::vector<MapCell> cells, const DiskReport& disk,
                                const TrackSummary& summary, std::size_t maxCells);

// The cells a row draws of track `track`, and one more when there are more.
std::vector<MapCell> drawnTrackCells(const DiskReport& disk, int track) {
  const TrackSummary* summary = findTrack(disk, track);
  // One character more than is drawn says that the row goes on.
  constexpr std::size_t kWanted = kMaxTrackWidth + 1;
  static_assert(kWanted <= kLowestRecordsKept, "the records of lowest R are those drawn");
  if (summary == nullptr || !summary->formatted()) return trackMapCells(disk, track);
  std::vector<MapCell> cells;
  for (const WalkedRecord& lowest : disk.records->lowestR[track]) {
    cells.push_back(recordCell(disk.records->walks.record(lowest.index), lowest.repeated));
  }
  return trackCells(std::move(cells), disk, *summary, kWanted);
}

// The text of one track: a character per cell, at most kMaxTrackWidth.
std::string trackText(const DiskReport& disk, int track) {
  const std::vector<MapCell> cells = drawnTrackCells(disk, track);
  std::string text;
  for (const MapCell& cell : cells) {
    if (text.size() == kMaxTrackWidth) return text + "+";
    text += cell.mark;
  }
  return text;
}

}  // namespace

std::vector<MapCell> trackMapCells(const DiskReport& disk, int track) {
  const TrackSummary* summary = findTrack(disk, track);
  if (summary == nullptr || summary->state == TrackState::kMissing) {
    return {{0, 0, 0, 0, kMapAbsent}};
  }
  if (summary->state == TrackState::kUnformatted) return {{0, 0, 0, 0, kMapUnformatted}};
  return trackCells(recordCells(*disk.records, track), disk, *summary, SIZE_MAX);
}

namespace {

std::vector<MapCell> trackCells(std::vector<MapCell> cells, const DiskReport& disk,
                                const TrackSummary& summary, std::size_t maxCells) {
  // What is added only moves later records further on, so the first
  // `maxCells` records are all that can be drawn.
  if (cells.size() > maxCells) cells.resize(maxCells);
  const int track = summary.track;
  const auto byR = [](const MapCell& cell, int r) { return cell.r < r; };
  // The sectors an output lacks: a short one is marked where it is, a
  // missing one is added at its R.
  int added = 0;
  for (const OutputVerdict& output : disk.outputs) {
    for (const RunGap& gap : output.gaps) {
      if (gap.at.track != track) continue;
      const auto found = std::lower_bound(cells.begin(), cells.end(), gap.at.r, byR);
      if (found != cells.end() && found->r == gap.at.r) {
        if (gap.bytesPresent > 0) found->mark = kMapNeeded;
      } else {
        cells.insert(found, {gap.at.c, gap.at.h, gap.at.r, gap.n, kMapNeeded});
        ++added;
      }
    }
  }
  // The records the count promises and the end of the file took, at the end
  // of the row: their identifiers are lost with them. Those an output needs
  // are drawn as such already. A count of 65,535 can promise thousands.
  const auto lacking = static_cast<std::size_t>(std::max(0, summary.missingRecords() - added));
  cells.insert(cells.end(), std::min(lacking, maxCells - std::min(maxCells, cells.size())),
               MapCell{0, 0, 0, 0, kMapAbsent});
  if (cells.size() > maxCells) cells.resize(maxCells);
  return cells;
}

}  // namespace

std::vector<std::string> diskMapRows(const DiskReport& disk, bool colour) {
  std::vector<std::string> rows = {
      "map: . good  d deleted  E bad status  s short  2 duplicate  ~ unformatted"
      "  - absent or past the end of the file"
      "  ! needed and lacking; one row per cylinder (track index 2 x C + head)"};
  int lastTrack = -1;
  for (const TrackSummary& track : disk.tracks) lastTrack = std::max(lastTrack, track.track);
  const int heads = 2;
  const int cylinders = lastTrack / heads + 1;
  std::size_t width = 0;
  std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(cylinders));
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (int head = 0; head < heads; ++head) {
      std::string text = trackText(disk, cylinder * heads + head);
      width = std::max(width, text.size());
      cells[static_cast<std::size_t>(cylinder)].push_back(std::move(text));
    }
  }
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    char label[16];
    std::snprintf(label, sizeof label, "C %3d ", cylinder);
    std::string row = label;
    for (const std::string& text : cells[static_cast<std::size_t>(cylinder)]) {
      std::string group;
      for (const char mark : text) {
        if (colour && mark != '+') {
          group += std::string(colourOf(mark)) + mark + "\x1b[0m";
        } else {
          group += mark;
        }
      }
      row += "|" + group + std::string(width - text.size(), ' ');
    }
    rows.push_back(row + "|");
  }
  return rows;
}
