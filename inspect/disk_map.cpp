#include "inspect/disk_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "d88/format.h"

namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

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
      // A file's letter is a good sector too; the rest are absent tracks.
      return std::isalnum(static_cast<unsigned char>(mark)) ? "\x1b[32m" : "\x1b[2m";
  }
}

// The cell of a record: the mark of its worst state.
MapCell recordCell(const d88::TrackRecord& record, bool repeated) {
  // 0x10 is the status of a deleted-data sector read cleanly.
  const bool badStatus = d88::format::isBadStatus(record.status);
  char mark = kMapGood;
  if (badStatus) {
    mark = kMapBadStatus;
  } else if (record.dataPresent < record.dataLength || record.n > 7 ||
             record.dataLength < kSizeCodeZeroBytes << record.n) {
    mark = kMapShort;
  } else if (repeated) {
    mark = kMapDuplicate;
  } else if (d88::format::hasDeletedMark(record.deleted)) {
    mark = kMapDeleted;
  }
  return {record.c, record.h, record.r, record.n, mark};
}

// The cells of the records of a formatted track, in R order, records of one
// R in walk order.
std::vector<MapCell> recordCells(const DiskRecords& records, int track) {
  std::vector<MapCell> cells;
  std::unordered_set<std::uint32_t> seen;
  forEachRecord(records, track, [&](const d88::TrackRecord& record) {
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
  cells.reserve(kLowestRecordsKept);
  for (const WalkedRecord& lowest : disk.records->lowestR[track]) {
    cells.push_back(recordCell(disk.records->walks.record(lowest.index), lowest.repeated));
  }
  return trackCells(std::move(cells), disk, *summary, kWanted);
}

// The text of one track: a character per cell, at most kMaxTrackWidth.
// Where the files of a disk's file system lie on the map: the mark of each
// sector that a file or the file system itself owns, by track and R.
using SectorMarks = std::map<std::pair<int, int>, char>;

// The marks of the files, in the order of the file system's files; files
// past them share kMapOtherFile. None of them is a mark of a record's state.
constexpr char kFileMarks[] = "ABCDFGHIJKLMNOPQRSTUVWXYZabcefghijklmnopqrtuvwxyz013456789";
constexpr char kMapOtherFile = '*';
constexpr char kMapFileSystem = '#';

SectorMarks fileMarks(const DiskReport& disk) {
  SectorMarks marks;
  if (!disk.files) return marks;
  const FileSystem& fileSystem = disk.files->fileSystem;
  const auto mark = [&](const std::vector<SectorRun>& runs, char symbol) {
    for (const SectorRun& run : runs) {
      for (int i = 0; i < run.count; ++i)
        marks.emplace(std::make_pair(run.track, run.r + i), symbol);
    }
  };
  mark(fileSystem.systemSectors, kMapFileSystem);
  for (std::size_t i = 0; i < fileSystem.files.size(); ++i) {
    mark(fileSystem.files[i].sectors, i + 1 < sizeof kFileMarks ? kFileMarks[i] : kMapOtherFile);
  }
  return marks;
}

// The legend of the marks fileMarks() gives: "files: # the file system's
// own  A GAME.BAS  B README.TXT  * 3 more files".
std::string fileLegend(const DiskReport& disk) {
  const FileSystem& fileSystem = disk.files->fileSystem;
  std::string legend = "files of the " + fileSystem.kind + " file system: # its own sectors";
  const std::size_t marked = std::min(fileSystem.files.size(), sizeof kFileMarks - 1);
  for (std::size_t i = 0; i < marked; ++i) {
    legend += "  ";
    legend += kFileMarks[i];
    legend += " " + nameInWords(fileSystem.files[i].shownBytes);
  }
  if (fileSystem.files.size() > marked) {
    legend += "  * " + std::to_string(fileSystem.files.size() - marked) + " more files";
  }
  return legend;
}

std::string trackText(const DiskReport& disk, int track, const SectorMarks& marks) {
  const std::vector<MapCell> cells = drawnTrackCells(disk, track);
  std::string text;
  text.reserve(kMaxTrackWidth + 1);
  for (const MapCell& cell : cells) {
    if (text.size() == kMaxTrackWidth) return text + "+";
    // A good sector shows which file owns it; any other state outweighs that.
    const auto owner = cell.mark == kMapGood ? marks.find({track, cell.r}) : marks.end();
    text += owner != marks.end() ? owner->second : cell.mark;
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

namespace {

// The mark a record of mark `own` has when an earlier record of the walk
// has its identifier: a bad status and short data come before a duplicate.
char repeatedMark(char own) { return own == kMapGood || own == kMapDeleted ? kMapDuplicate : own; }

MapCell cellOf(std::uint32_t id, char mark) {
  return {static_cast<int>(id >> 24), static_cast<int>(id >> 16 & 0xFF),
          static_cast<int>(id >> 8 & 0xFF), static_cast<int>(id & 0xFF), mark};
}

bool sameCell(const MapCell& a, const MapCell& b) {
  return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n && a.mark == b.mark;
}

int rOf(std::uint32_t id) { return static_cast<int>(id >> 8 & 0xFF); }

// The marks a record can have of its own, before the walk it is in and the
// outputs have their say.
constexpr std::array<char, 4> kOwnMarks = {kMapGood, kMapDeleted, kMapBadStatus, kMapShort};

std::size_t ownMarkIndex(char mark) {
  return static_cast<std::size_t>(std::find(kOwnMarks.begin(), kOwnMarks.end(), mark) -
                                  kOwnMarks.begin());
}

// A run of one stretch's records in R order (records of one R in the
// stretch's order) that are drawn alike in every walk that takes the
// stretch: records of one identifier and mark, or, `open`, the stretch's
// first record of an identifier, which is drawn as a duplicate in a walk
// that had that identifier before the stretch and with `mark` otherwise.
struct StretchRun {
  std::uint32_t id;
  char mark;
  bool open;
  int count;
};

// What the map needs to know of one stretch.
struct StretchCells {
  std::size_t from = 0, to = 0;         // its first runs, in StretchMaps::runs
  std::array<std::uint64_t, 4> hasR{};  // a bit for each R it has
  // The own mark of its first record of each R; 0 where it has none.
  std::array<char, 256> firstMark{};
  std::array<int, kOwnMarks.size()> ownMarks{};  // its records by own mark
  // Its records whose next one of the same identifier is good or deleted:
  // the depths of those next ones, sorted, in StretchMaps::repeatDepths.
  std::size_t goodFrom = 0, deletedFrom = 0, deletedTo = 0;
};

// The runs of a disk's tracks, found from its stretches. A track's runs are
// its stretches' runs merged in R order, stretches earlier in its walk
// first within one R: R by R, each stretch's runs of that R in walk order.
// A track's first `maxRuns` runs take at most two runs of a stretch each:
// within one R a stretch's runs come one after another, and only an open
// one can merge with the run after it. So each stretch keeps its first
// 2 x maxRuns + 2, and the drawn runs are full before a stretch's kept runs
// run out. Where fewer runs are drawn than the track has, the rest are
// counted from each stretch's tallies.
class StretchMaps {
 public:
  StretchMaps(const DiskReport& disk, std::size_t maxRuns);
  TrackMapRuns runsOf(const TrackSummary& summary);

 private:
  void findStretch(std::size_t s);
  std::map<char, int> cellsByMark(const TrackSummary& summary, const std::array<bool, 256>& markedR,
                                  int added, int lacking);
  void findRepeats();
  std::array<int, 2> repeatsOf(int track);

  const DiskReport& disk;
  const DiskRecords& records;
  std::size_t maxRuns;
  std::vector<char> ownMark;  // by record
  std::vector<StretchCells> stretches;
  std::vector<StretchRun> runs;
  // Where each stretch's runs of each R begin in `runs`, R by R: those of
  // R r of stretch s from runFrom[r * S + s] to runFrom[(r + 1) * S + s],
  // S stretches; none for an R it has none of or none of those it keeps.
  std::vector<std::uint32_t> runFrom;
  // For each stretch, the R of the last run it keeps when it can't keep them
  // all (what follows is not known), or 256.
  std::vector<int> unknownFrom;
  std::vector<int> repeatDepths;
  bool repeatsFound = false;
  std::vector<std::uint32_t> keys;   // scratch: R and place, by record
  std::vector<int> indices;          // scratch: the records by place
  std::vector<int> list;             // the stretches of the track whose runs are found
  std::vector<std::uint64_t> withR;  // scratch: by R, the places in `list` of those with it
  std::vector<std::uint32_t> seen;   // scratch: the identifiers of the R at hand
};

StretchMaps::StretchMaps(const DiskReport& disk, std::size_t maxRuns)
    : disk(disk), records(*disk.records), maxRuns(maxRuns) {
  const d88::SharedWalks& walks = records.walks;
  ownMark.resize(walks.records.size());
  for (std::size_t i = 0; i < ownMark.size(); ++i) {
    ownMark[i] = recordCell(walks.record(static_cast<int>(i)), false).mark;
  }
  stretches.resize(records.stretches.size());
  runFrom.resize(257 * stretches.size());
  unknownFrom.assign(stretches.size(), 256);
  for (std::size_t s = 0; s < stretches.size(); ++s) findStretch(s);
}

void StretchMaps::findStretch(std::size_t s) {
  const RecordStretch& stretch = records.stretches[s];
  StretchCells& cells = stretches[s];
  const std::vector<d88::SharedWalks::Record>& all = records.walks.records;
  // The records in R order: R, then the place in the stretch, which is
  // below 2^24 because no walk visits more than 65,535 records per track.
  keys.clear();
  indices.clear();
  forEachInStretch(records.walks, stretch, [&](int i, int k) {
    const int r = rOf(all[at(i)].id);
    const char own = ownMark[at(i)];
    if (cells.firstMark[at(r)] == 0) {
      cells.firstMark[at(r)] = own;
      cells.hasR[static_cast<std::size_t>(r >> 6)] |= std::uint64_t{1} << (r & 63);
    }
    ++cells.ownMarks[ownMarkIndex(own)];
    keys.push_back(static_cast<std::uint32_t>(r) << 24 | static_cast<std::uint32_t>(k));
    indices.push_back(i);
  });
  std::sort(keys.begin(), keys.end());
  // Without a limit to speak of, every run.
  const std::size_t kept = maxRuns >= (SIZE_MAX - 2) / 2 ? SIZE_MAX : 2 * maxRuns + 2;
  cells.from = runs.size();
  std::vector<std::uint32_t> opened;  // the identifiers of the R at hand
  int lastR = -1;
  for (const std::uint32_t key : keys) {
    const int index = indices[key & 0xFFFFFF];
    const std::uint32_t id = all[at(index)].id;
    if (rOf(id) != lastR) {
      opened.clear();
      lastR = rOf(id);
    }
    const bool sameAsLast = runs.size() > cells.from && runs.back().id == id;
    const bool open = !sameAsLast && std::find(opened.begin(), opened.end(), id) == opened.end();
    if (open) opened.push_back(id);
    const char mark = open ? ownMark[at(index)] : repeatedMark(ownMark[at(index)]);
    if (sameAsLast && !open && !runs.back().open && runs.back().mark == mark) {
      ++runs.back().count;
      continue;
    }
    if (runs.size() - cells.from == kept) {
      unknownFrom[s] = rOf(runs.back().id);
      break;
    }
    runs.push_back({id, mark, open, 1});
  }
  cells.to = runs.size();
  std::size_t run = cells.from;
  for (std::size_t r = 0; r <= 256; ++r) {
    while (run < cells.to && static_cast<std::size_t>(rOf(runs[run].id)) < r) ++run;
    runFrom[r * stretches.size() + s] = static_cast<std::uint32_t>(run);
  }
}

TrackMapRuns StretchMaps::runsOf(const TrackSummary& summary) {
  const int track = summary.track;
  list.clear();
  forEachWalkStretch(records, track, [&](int s) { list.push_back(s); });
  // The sectors an output lacks: the first record of their R is drawn as
  // needed when it is short, a cell is added at their R when the track
  // has no record of it.
  std::array<bool, 256> markedR{};
  std::vector<MapCell> added;  // in R order
  for (const OutputVerdict& output : disk.outputs) {
    for (const RunGap& gap : output.gaps) {
      if (gap.at.track != track) continue;
      const auto r = static_cast<std::size_t>(gap.at.r);
      const bool recorded = std::any_of(list.begin(), list.end(),
                                        [&](int s) { return stretches[at(s)].firstMark[r] != 0; });
      const auto place = std::find_if(added.begin(), added.end(),
                                      [&](const MapCell& cell) { return cell.r >= gap.at.r; });
      if (recorded) {
        if (gap.bytesPresent > 0) markedR[r] = true;
      } else if (place == added.end() || place->r != gap.at.r) {
        added.insert(place, {gap.at.c, gap.at.h, gap.at.r, gap.n, kMapNeeded});
      }
    }
  }
  const int lacking = std::max(0, summary.missingRecords() - static_cast<int>(added.size()));

  TrackMapRuns result;
  std::vector<MapRun>& shown = result.shown;
  const auto draw = [&](const MapCell& cell, int count) {
    if (!shown.empty() && sameCell(shown.back().cell, cell)) {
      shown.back().count += count;
    } else if (shown.size() < maxRuns) {
      shown.push_back({cell, count});
    } else {
      return false;
    }
    return true;
  };
  // R by R, the stretches in walk order: for each R, those that have
  // records of it, as bits by their place in the list.
  std::array<std::uint64_t, 4> hasR{};
  const std::size_t words = (list.size() + 63) / 64;
  withR.assign(256 * words, 0);
  for (std::size_t place = 0; place < list.size(); ++place) {
    const StretchCells& cells = stretches[at(list[place])];
    for (std::size_t w = 0; w < hasR.size(); ++w) {
      hasR[w] |= cells.hasR[w];
      for (std::uint64_t bits = cells.hasR[w]; bits != 0; bits &= bits - 1) {
        const auto r = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        withR[r * words + place / 64] |= std::uint64_t{1} << (place % 64);
      }
    }
  }
  std::size_t nextAdded = 0;
  bool stopped = false;
  for (std::size_t r = 0; r < 256 && !stopped; ++r) {
    if ((hasR[r >> 6] >> (r & 63) & 1) == 0) continue;
    while (!stopped && nextAdded < added.size() &&
           static_cast<std::size_t>(added[nextAdded].r) < r) {
      stopped = !draw(added[nextAdded++], 1);
    }
    seen.clear();
    const std::uint32_t* from = runFrom.data() + r * stretches.size();
    const std::uint32_t* to = from + stretches.size();
    for (std::size_t w = 0; w < words && !stopped; ++w) {
      for (std::uint64_t bits = withR[r * words + w]; bits != 0 && !stopped; bits &= bits - 1) {
        const int* s = &list[w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
        for (std::size_t k = from[*s]; k < to[*s] && !stopped; ++k) {
          const StretchRun& run = runs[k];
          char mark = run.mark;
          if (run.open) {
            if (std::find(seen.begin(), seen.end(), run.id) != seen.end()) {
              mark = repeatedMark(mark);
            } else {
              // The track's first record of this R.
              if (seen.empty() && markedR[r]) mark = kMapNeeded;
              seen.push_back(run.id);
            }
          }
          stopped = !draw(cellOf(run.id, mark), run.count);
        }
        // What follows this stretch's last run kept is not known; it never
        // comes before the runs drawn are complete (see above).
        if (static_cast<int>(r) == unknownFrom[at(*s)]) stopped = true;
      }
    }
  }
  // Every record is drawn: then the cells added after them, and the records
  // the file's end took.
  const bool drawnAll =
      !stopped &&
      std::all_of(added.begin() + static_cast<std::ptrdiff_t>(nextAdded), added.end(),
                  [&](const MapCell& cell) { return draw(cell, 1); }) &&
      (lacking == 0 || draw({0, 0, 0, 0, kMapAbsent}, lacking));
  if (drawnAll) return result;
  std::map<char, int> left = cellsByMark(summary, markedR, static_cast<int>(added.size()), lacking);
  for (const MapRun& run : shown) left[run.cell.mark] -= run.count;
  for (const auto& [mark, count] : left) {
    if (count > 0) result.beyond[mark] = count;
  }
  return result;
}

// The cells of a track by mark, all of them.
std::map<char, int> StretchMaps::cellsByMark(const TrackSummary& summary,
                                             const std::array<bool, 256>& markedR, int added,
                                             int lacking) {
  std::array<int, kOwnMarks.size()> own{};
  for (const int s : list) {
    const StretchCells& stretch = stretches[at(s)];
    for (std::size_t k = 0; k < own.size(); ++k) own[k] += stretch.ownMarks[k];
  }
  std::map<char, int> cells;
  for (std::size_t k = 0; k < own.size(); ++k) cells[kOwnMarks[k]] = own[k];
  const auto [good, deleted] = repeatsOf(summary.track);
  cells[kMapGood] -= good;
  cells[kMapDeleted] -= deleted;
  cells[kMapDuplicate] += good + deleted;
  for (std::size_t r = 0; r < markedR.size(); ++r) {
    if (!markedR[r]) continue;
    for (const int s : list) {
      const char first = stretches[at(s)].firstMark[r];
      if (first == 0) continue;
      --cells[first];
      ++cells[kMapNeeded];
      break;
    }
  }
  cells[kMapNeeded] += added;
  cells[kMapAbsent] += lacking;
  return cells;
}

// A record is repeated in a walk when an earlier record of the walk has its
// identifier; that earlier record's next one of the identifier then lies
// within the walk, and each repeated record is the next one of exactly one.
void StretchMaps::findRepeats() {
  repeatsFound = true;
  std::vector<int> deleted;
  for (std::size_t s = 0; s < stretches.size(); ++s) {
    const RecordStretch& stretch = records.stretches[s];
    StretchCells& cells = stretches[s];
    deleted.clear();
    cells.goodFrom = repeatDepths.size();
    forEachInStretch(records.walks, stretch, [&](int i, int) {
      const int same = records.sameNext[at(i)];
      if (same < 0) return;
      const char mark = ownMark[at(same)];
      if (mark == kMapGood) repeatDepths.push_back(records.depth[at(same)]);
      if (mark == kMapDeleted) deleted.push_back(records.depth[at(same)]);
    });
    cells.deletedFrom = repeatDepths.size();
    repeatDepths.insert(repeatDepths.end(), deleted.begin(), deleted.end());
    cells.deletedTo = repeatDepths.size();
    const auto begin = repeatDepths.begin();
    std::sort(begin + static_cast<std::ptrdiff_t>(cells.goodFrom),
              begin + static_cast<std::ptrdiff_t>(cells.deletedFrom));
    std::sort(begin + static_cast<std::ptrdiff_t>(cells.deletedFrom), repeatDepths.end());
  }
}

// The repeated records of track `track`'s walk whose own mark is good, and
// those whose own mark is deleted.
std::array<int, 2> StretchMaps::repeatsOf(int track) {
  if (!repeatsFound) findRepeats();
  const int lastDepth = records.depth[at(records.walks.walks[at(track)].last)];
  const auto atLeast = [&](std::size_t from, std::size_t to) {
    return depthsAtLeast(repeatDepths, from, to, lastDepth);
  };
  std::array<int, 2> repeats{};
  for (const int s : list) {
    const StretchCells& cells = stretches[at(s)];
    repeats[0] += atLeast(cells.goodFrom, cells.deletedFrom);
    repeats[1] += atLeast(cells.deletedFrom, cells.deletedTo);
  }
  return repeats;
}

bool hasGaps(const DiskReport& disk, int track) {
  return std::any_of(disk.outputs.begin(), disk.outputs.end(), [&](const OutputVerdict& output) {
    return std::any_of(output.gaps.begin(), output.gaps.end(),
                       [&](const RunGap& gap) { return gap.at.track == track; });
  });
}

}  // namespace

TrackMapRuns runsOfCells(const std::vector<MapCell>& cells, std::size_t maxRuns) {
  TrackMapRuns runs;
  for (const MapCell& cell : cells) {
    if (runs.beyond.empty() && !runs.shown.empty() && sameCell(runs.shown.back().cell, cell)) {
      ++runs.shown.back().count;
    } else if (runs.beyond.empty() && runs.shown.size() < maxRuns) {
      runs.shown.push_back({cell, 1});
    } else {
      ++runs.beyond[cell.mark];
    }
  }
  return runs;
}

std::vector<TrackMapRuns> diskMapRuns(const DiskReport& disk, std::size_t maxRuns) {
  std::vector<TrackMapRuns> tracks(d88::D88Image::kTrackCount);
  std::unique_ptr<StretchMaps> maps;  // made for the first formatted track
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    TrackMapRuns& runs = tracks[static_cast<std::size_t>(track)];
    const TrackSummary* summary = findTrack(disk, track);
    if (summary == nullptr || !summary->formatted()) {
      runs = runsOfCells(trackMapCells(disk, track), maxRuns);  // one cell
      continue;
    }
    // Tracks that start at one record have the same walk.
    if (summary->sameAs >= 0 && !hasGaps(disk, track) && !hasGaps(disk, summary->sameAs)) {
      runs = tracks[static_cast<std::size_t>(summary->sameAs)];
      continue;
    }
    if (maps == nullptr) maps = std::make_unique<StretchMaps>(disk, maxRuns);
    runs = maps->runsOf(*summary);
  }
  return tracks;
}

std::vector<std::string> diskMapRows(const DiskReport& disk, bool colour) {
  std::vector<std::string> rows = {
      "map: . good  d deleted  E bad status  s short  2 duplicate  ~ unformatted"
      "  - absent or past the end of the file"
      "  ! needed and lacking; one row per cylinder (track index 2 x C + head)"};
  const SectorMarks marks = fileMarks(disk);
  if (disk.files) rows.push_back(fileLegend(disk));
  int lastTrack = -1;
  for (const TrackSummary& track : disk.tracks) lastTrack = std::max(lastTrack, track.track);
  const int heads = 2;
  const int cylinders = lastTrack / heads + 1;
  std::size_t width = 0;
  std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(cylinders));
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (int head = 0; head < heads; ++head) {
      std::string text = trackText(disk, cylinder * heads + head, marks);
      width = std::max(width, text.size());
      cells[static_cast<std::size_t>(cylinder)].push_back(std::move(text));
    }
  }
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    char label[16];
    std::snprintf(label, sizeof label, "C %3d ", cylinder);
    std::string row = label;
    for (const std::string& text : cells[static_cast<std::size_t>(cylinder)]) {
      row += '|';
      for (const char mark : text) {
        if (colour && mark != '+') {
          row += colourOf(mark);
          row += mark;
          row += "\x1b[0m";
        } else {
          row += mark;
        }
      }
      row.append(width - text.size(), ' ');
    }
    row += '|';
    rows.push_back(std::move(row));
  }
  return rows;
}
