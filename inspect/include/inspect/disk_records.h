// The records of one disk's tracks, read once and cut into stretches that
// every walk takes whole, so that what is found out about a record is found
// once however many tracks' walks visit it.
//
// A stretch begins at a walk's first record, at the record that a walk goes
// on to after another walk's last one, and at a record that walks reach
// from two different records (where walks that started apart join). It runs
// on, record after record, to the one before the next such record or to the
// end of the walks. A walk is a sequence of whole stretches. On a disk whose
// tracks lie apart, each track's walk is one stretch; tracks that start at
// one place share all of theirs.

#ifndef INSPECT_DISK_RECORDS_H_
#define INSPECT_DISK_RECORDS_H_

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "d88/d88_image.h"

// A track's records of lowest R that the map draws, at most.
constexpr std::size_t kLowestRecordsKept = 33;

// A track whose walk takes more stretches than this has its WalkTally and
// its records of lowest R found for the whole walk at once, in the
// depth-first visit of the records, rather than stretch by stretch: where
// tracks start inside each other's walks, a walk may take as many
// stretches as it has records.
constexpr std::size_t kStretchesTalliedApart = 16;

// What is found of the whole walk of a track of many stretches.
struct WalkTally {
  bool found = false;  // false for a track of kStretchesTalliedApart stretches or fewer
  int repeated = 0;    // records that an earlier record of the walk has the C, H, R and N of
  int commonC = 0, commonH = 0, commonN = 0;  // the most common, the smallest of those tied
};

struct RecordStretch {
  int first = 0;   // the index of its first record in d88::SharedWalks::records
  int last = 0;    // the index of its last record
  int length = 0;  // its records
  int next = -1;   // the stretch that walks go on to after it, or -1
};

// Calls `visit(index, place)` for each record of `stretch` in order: its
// index in `walks.records` and its place in the stretch, from 0.
template <typename Visit>
void forEachInStretch(const d88::SharedWalks& walks, const RecordStretch& stretch, Visit visit) {
  for (int i = stretch.first, k = 0; k < stretch.length;
       ++k, i = walks.records[static_cast<std::size_t>(i)].next) {
    visit(i, k);
  }
}

// The stretches of a track's walk: the first, the last, and how many, each
// one's RecordStretch::next being the one after it. None for a track
// without records.
struct WalkStretches {
  int first = -1, last = -1;
  int count = 0;
};

// A record of a track's walk, by its index in SharedWalks::records, and
// whether an earlier record of the walk has its C, H, R and N.
struct WalkedRecord {
  int index = 0;
  bool repeated = false;
};

// A list for each track, all held in one array so that a disk of many
// tracks doesn't allocate for each. A track's list is begun once and then
// added to, before the next track's is begun.
template <typename T>
class TrackLists {
 public:
  template <typename U>
  struct Range {
    U* first;
    U* last;
    U* begin() const { return first; }
    U* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
    U& back() const { return *(last - 1); }
  };

  void begin(int track) {
    current = static_cast<std::size_t>(track);
    starts[current] = ends[current] = items.size();
  }
  // Makes room for `count` items in all, so that adding up to them moves none.
  void reserve(std::size_t count) { items.reserve(count); }
  void add(const T& item) {
    items.push_back(item);
    ends[current] = items.size();
  }
  // The list of `track`; empty for a track not begun.
  Range<T> operator[](int track) { return {items.data() + from(track), items.data() + to(track)}; }
  Range<const T> operator[](int track) const {
    return {items.data() + from(track), items.data() + to(track)};
  }

 private:
  std::size_t from(int track) const { return starts[static_cast<std::size_t>(track)]; }
  std::size_t to(int track) const { return ends[static_cast<std::size_t>(track)]; }

  std::vector<T> items;
  std::array<std::size_t, d88::D88Image::kTrackCount> starts{}, ends{};
  std::size_t current = 0;
};

// Records that the walk of an earlier track, `track`, holds too: `count` of
// them from position `from` (from 0) of that track's walk.
struct ListedRecords {
  int track = -1, from = 0, count = 0;
};

// A part of what a listing shows of a track's walk: a stretch that no
// earlier track's walk takes, listed at this track, or records named from
// an earlier track's walk.
struct ListingPart {
  int stretch = -1;  // -1 for named records
  ListedRecords named;
};

// The count meant by a record count that an old converter wrote with its
// two bytes swapped: 16 for 0x1000 (bytes 0x00 0x10), which no track can
// hold; 0 for any other count. Only 16 is read so: other counts k x 256
// turn up in damaged files too, where no writer meant k.
constexpr int swappedCount(int count) { return count == 0x1000 ? 16 : 0; }

struct DiskRecords {
  // The reader's walks, but for the tracks whose counts are read as their
  // writer meant them: a walk whose first 16 records all count 0x1000
  // (swappedCount()) ends after those 16, where the sector search would go on
  // into the records after them. That is read so only where the records
  // after them are those of other walks (or there are none), so that the
  // walks still take every record they hold.
  d88::SharedWalks walks;
  // For each track whose walk was so ended, the count its records store;
  // 0 for the others.
  std::array<int, d88::D88Image::kTrackCount> swappedCounts{};
  std::vector<RecordStretch> stretches;
  // For each track, the stretches its walk takes: forEachWalkStretch()
  // visits them.
  std::array<WalkStretches, d88::D88Image::kTrackCount> walkStretches{};
  // For each track, what its listing shows of its walk, in walk order. A
  // stretch an earlier walk takes is named from the earlier walk that goes
  // on furthest with this one from there (the first such track), as many
  // records as both walks share; each walk follows the same records from
  // one record on, until its own end.
  TrackLists<ListingPart> listing;
  // For each record: whether an earlier record of the walk where its
  // stretch is listed has its C, H, R and N.
  std::unique_ptr<bool[]> repeatedWhereListed;
  // For each track, the records of its walk with the lowest R, at most
  // kLowestRecordsKept of them, in R order (records of one R in walk order).
  TrackLists<WalkedRecord> lowestR;
  // For each track of more than kStretchesTalliedApart stretches, the
  // tallies of its whole walk.
  std::array<WalkTally, d88::D88Image::kTrackCount> walkTallies{};
  // For each record, how many records the walks visit after it (0 for the
  // last), and the index of the next record on from it with its C, H, R and
  // N (-1 when there is none). A track's walk repeats exactly those of its
  // records whose next one of the same identifier lies within it: those
  // whose sameNext's depth is at least the depth of the walk's last record.
  std::vector<int> depth, sameNext;
};

class PathTallies;

// Walks the tracks `tracks` of the disk selected in `image` and cuts their
// records into stretches. `tallies` is room the caller owns for the tallies
// of walks of many stretches (see inspect/path_tallies.h): what it held
// before is of no matter.
DiskRecords readDiskRecords(d88::D88Image& image, const std::vector<int>& tracks,
                            PathTallies& tallies);

// Calls `visit(stretch)` with the index of each stretch of track `track`'s
// walk, in walk order.
template <typename Visit>
void forEachWalkStretch(const DiskRecords& disk, int track, Visit visit) {
  const WalkStretches& walk = disk.walkStretches[static_cast<std::size_t>(track)];
  for (int s = walk.first, k = 0; k < walk.count;
       ++k, s = disk.stretches[static_cast<std::size_t>(s)].next) {
    visit(s);
  }
}

// Calls `visit` with each record of track `track`'s walk in walk order, as a
// TrackRecord, until it returns false.
template <typename Visit>
void forEachRecord(const DiskRecords& disk, int track, Visit visit) {
  const d88::SharedWalks::Walk& walk = disk.walks.walks[static_cast<std::size_t>(track)];
  for (int i = walk.first, k = 0; k < walk.length;
       ++k, i = disk.walks.records[static_cast<std::size_t>(i)].next) {
    if (!visit(disk.walks.record(i))) return;
  }
}

// Visits the parts of what a listing shows of track `track`'s walk, in
// walk order: onStretch(stretch) with the index of each stretch listed at
// this track, onListed(ListedRecords) for records named from an earlier
// track's walk.
template <typename OnStretch, typename OnListed>
void forEachListingPart(const DiskRecords& disk, int track, OnStretch onStretch,
                        OnListed onListed) {
  for (const ListingPart& part : disk.listing[track]) {
    if (part.stretch < 0) {
      onListed(part.named);
    } else {
      onStretch(part.stretch);
    }
  }
}

// The same, record by record: onRecord(record, repeated) for each record of
// a stretch listed at this track, onListed(ListedRecords) for records named
// from an earlier track's walk.
template <typename OnRecord, typename OnListed>
void forEachListed(const DiskRecords& disk, int track, OnRecord onRecord, OnListed onListed) {
  forEachListingPart(
      disk, track,
      [&](int stretch) {
        forEachInStretch(
            disk.walks, disk.stretches[static_cast<std::size_t>(stretch)], [&](int i, int) {
              onRecord(disk.walks.record(i), disk.repeatedWhereListed[static_cast<std::size_t>(i)]);
            });
      },
      onListed);
}

// How many of `sortedDepths[from]` up to `sortedDepths[to]` (`to` not
// among them), sorted, are at least `depth`. With the depths of the
// sameNext of a stretch's records and the depth of a walk's last record,
// the records of the stretch that the walk repeats: a walk repeats exactly
// those of its records whose next one of the same identifier lies within
// it (see DiskRecords::sameNext).
int depthsAtLeast(const std::vector<int>& sortedDepths, std::size_t from, std::size_t to,
                  int depth);

#endif  // INSPECT_DISK_RECORDS_H_
