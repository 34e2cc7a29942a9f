// The map of a disk that `d88info --map` draws: one row per cylinder, one
// column group per head, one character per sector record in R order.

#ifndef INSPECT_DISK_MAP_H_
#define INSPECT_DISK_MAP_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "inspect/disk_report.h"

// The characters of the map.
constexpr char kMapGood = '.';
constexpr char kMapDeleted = 'd';
constexpr char kMapBadStatus = 'E';    // a CRC error or another status but 0x00 and 0x10
constexpr char kMapShort = 's';        // data shorter than 128 << N, or cut by the file's end
constexpr char kMapDuplicate = '2';    // the C H R N of an earlier record of the track
constexpr char kMapUnformatted = '~';  // the whole track: its first record counts 0
constexpr char kMapAbsent = '-';       // the whole track: not in the track table, or past
                                       // the end of the file; also each record that a
                                       // track cut short by the file's end counts but lacks
constexpr char kMapNeeded = '!';       // a sector an output of the system disk needs and lacks

// One cell of the map: a record of a track in R order, or a sector that an
// output needs at its R; for an absent, missing or unformatted track, a
// single cell whose identifier is all zero. A record has the mark of its
// worst state: needed and lacking, then a bad status, short, duplicate,
// deleted.
struct MapCell {
  int c, h, r, n;
  char mark;
};

// The cells of track `track` of the disk that `disk` reports, in R order
// (records of one R in walk order).
std::vector<MapCell> trackMapCells(const DiskReport& disk, int track);

// A run of equal cells of a track's map: `count` cells like `cell`.
struct MapRun {
  MapCell cell;
  int count;
};

// A track's cells as trackMapCells() gives them, as runs of equal cells: the
// first runs, and the cells after them counted by mark.
struct TrackMapRuns {
  std::vector<MapRun> shown;
  std::map<char, int> beyond;
};

// `cells` as runs of equal cells, one after another: the first `maxRuns`,
// then every cell after them counted by mark.
TrackMapRuns runsOfCells(const std::vector<MapCell>& cells, std::size_t maxRuns);

// The runs of a track that the web page's map draws; the rest are counted
// by mark. A crafted track can hold 65,535 records, and a cell per record
// would make a map no one can read and a page that no browser draws
// quickly.
constexpr std::size_t kPageMapRuns = 64;

// The runs of each track index of the disk that `disk` reports (all
// D88Image::kTrackCount of them), at most `maxRuns` shown for each. They
// are found from the stretches of the disk's records, so that tracks that
// share their records don't cost each of them all of its records.
std::vector<TrackMapRuns> diskMapRuns(const DiskReport& disk, std::size_t maxRuns);

// The legend line, then one line per cylinder of the disk that `disk`
// reports. With `colour`, the characters carry terminal colour escapes.
std::vector<std::string> diskMapRows(const DiskReport& disk, bool colour);

#endif  // INSPECT_DISK_MAP_H_
