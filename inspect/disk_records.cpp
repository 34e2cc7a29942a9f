#include "inspect/disk_records.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "d88/sort_by_key.h"
#include "inspect/path_tallies.h"

namespace {

using Records = std::vector<d88::SharedWalks::Record>;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

int rOf(const d88::SharedWalks::Record& record) { return static_cast<int>(record.id >> 8 & 0xFF); }

// Keeps `candidate` in `heap`, a max-heap of the kLowestRecordsKept lowest
// seen so far, when it is among them; returns whether it was kept.
template <typename T>
bool keepIfLowest(std::vector<T>& heap, const T& candidate) {
  if (heap.size() < kLowestRecordsKept) {
    heap.push_back(candidate);
  } else if (candidate < heap.front()) {
    std::pop_heap(heap.begin(), heap.end());
    heap.pop_back();
    heap.push_back(candidate);
  } else {
    return false;
  }
  std::push_heap(heap.begin(), heap.end());
  return true;
}

// Ends the walks of the tracks whose records count 0x1000 after their 16
// records, as DiskRecords::walks says, and keeps the next record of a
// record only where a walk still goes on from it. Leaves the walks as the
// reader made them when that would leave records that no walk takes.
void readSwappedCounts(DiskRecords& disk) {
  d88::SharedWalks& walks = disk.walks;
  Records& records = walks.records;
  const auto asRead = walks.walks;
  bool cut = false;
  for (std::size_t t = 0; t < walks.walks.size(); ++t) {
    d88::SharedWalks::Walk& walk = walks.walks[t];
    if (walk.length == 0) continue;
    const int stored = records[at(walk.first)].count;
    const int meant = swappedCount(stored);
    if (meant == 0 || walk.length < meant) continue;
    int last = walk.first;
    bool allSwapped = true;
    for (int k = 0; k < meant && allSwapped; ++k) {
      if (k > 0) last = records[at(last)].next;
      allSwapped = records[at(last)].count == stored;
    }
    if (!allSwapped) continue;
    disk.swappedCounts[t] = stored;
    walk.last = last;
    walk.length = meant;
    walk.end = d88::TrackEnd::kCountReached;
    cut = true;
  }
  if (!cut) return;
  std::vector<bool> visited(records.size(), false), goesOn(records.size(), false);
  for (const d88::SharedWalks::Walk& walk : walks.walks) {
    for (int i = walk.first, k = 0; k < walk.length; ++k, i = records[at(i)].next) {
      visited[at(i)] = true;
      if (k + 1 < walk.length) goesOn[at(i)] = true;
    }
  }
  if (std::find(visited.begin(), visited.end(), false) != visited.end()) {
    walks.walks = asRead;
    disk.swappedCounts = {};
    return;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!goesOn[i]) records[i].next = -1;
  }
}

// Which records begin a stretch.
std::vector<bool> stretchStarts(const d88::SharedWalks& walks) {
  const Records& records = walks.records;
  std::vector<bool> starts(records.size(), false);
  std::vector<int> reachedFrom(records.size(), 0);
  for (const d88::SharedWalks::Record& record : records) {
    if (record.next >= 0) ++reachedFrom[at(record.next)];
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (reachedFrom[i] > 1) starts[i] = true;
  }
  for (const d88::SharedWalks::Walk& walk : walks.walks) {
    if (walk.first < 0) continue;
    starts[at(walk.first)] = true;
    const int after = records[at(walk.last)].next;
    if (after >= 0) starts[at(after)] = true;
  }
  return starts;
}

// The records by their C, H, R and N, numbered from 0 in the order of the
// identifiers, so that a table indexed by them can stand for a map.
std::vector<int> denseIds(const Records& records, int* distinct) {
  struct Keyed {
    std::uint32_t key;  // the record's C, H, R, N
    int index;
  };
  std::vector<Keyed> keys(records.size()), scratch;
  for (std::size_t i = 0; i < records.size(); ++i) {
    keys[i] = {records[i].id, static_cast<int>(i)};
  }
  d88::sortByKey(keys, scratch);
  std::vector<int> dense(records.size());
  int number = -1;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k == 0 || keys[k].key != keys[k - 1].key) ++number;
    dense[at(keys[k].index)] = number;
  }
  *distinct = number + 1;
  return dense;
}

// A question asked when the depth-first visit below reaches a walk's first
// record `first`: is the record `index` repeated in that walk (the answer
// goes to `*answer`); with `stretch` set, is each record of that stretch
// repeated where it is listed, at the walk's track (the answers go to
// DiskRecords::repeatedWhereListed); with `walk` set, what are the tallies
// and the records of lowest R of that track's walk?
struct RepeatQuestion {
  int first;
  int index;
  bool* answer;
  int stretch;
  int walk = -1;
};

// The questions, all in one array, ordered by the record they are asked at,
// and where each record's begin (-1 for a record asked nothing).
struct RepeatQuestions {
  std::vector<RepeatQuestion> asked;
  std::vector<int> firstAt;
};

// The records as a forest whose roots are the records no walk goes on
// from, each record's parent being the record its walks go on to.
struct RecordForest {
  // The records each record is reached from: children[firstChild[i]] up
  // to children[firstChild[i + 1]].
  std::vector<int> firstChild, children;
  // Each record's place in a depth-first order of the forest, in which the
  // records a record is reached from follow it, up to subtreeEnd.
  std::vector<int> enteredAt, subtreeEnd;
  // For each record, how many stretches begin at it and the records after it.
  std::vector<int> startsOn;
};

// Visits the records of `forest` depth first, its roots in index order:
// enter(index) as the visit reaches a record, before the records it is
// reached from, and leave(index) once they are all visited. Every pass over
// the forest is this visit, so that each sees the records in one order.
template <typename Enter, typename Leave>
void visitDepthFirst(const Records& records, const RecordForest& forest, Enter enter, Leave leave) {
  // Entries: a record to enter, or (as -1 - index) one to leave.
  std::vector<int> stack;
  for (std::size_t root = 0; root < records.size(); ++root) {
    if (records[root].next >= 0) continue;
    stack.push_back(static_cast<int>(root));
    while (!stack.empty()) {
      const int entry = stack.back();
      stack.pop_back();
      if (entry < 0) {
        leave(-1 - entry);
        continue;
      }
      enter(entry);
      stack.push_back(-1 - entry);
      for (int c = forest.firstChild[at(entry)]; c < forest.firstChild[at(entry) + 1]; ++c) {
        stack.push_back(forest.children[at(c)]);
      }
    }
  }
}

// Builds the forest of `disk`'s records, `starts` those that begin a
// stretch, and sets their depths.
RecordForest recordForest(DiskRecords& disk, const std::vector<bool>& starts) {
  const Records& records = disk.walks.records;
  const std::size_t count = records.size();
  RecordForest forest;
  forest.firstChild.assign(count + 1, 0);
  forest.children.resize(count);
  for (const d88::SharedWalks::Record& record : records) {
    if (record.next >= 0) ++forest.firstChild[at(record.next) + 1];
  }
  for (std::size_t i = 0; i < count; ++i) forest.firstChild[i + 1] += forest.firstChild[i];
  std::vector<int> filled(forest.firstChild.begin(), forest.firstChild.end() - 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (records[i].next >= 0) {
      forest.children[at(filled[at(records[i].next)]++)] = static_cast<int>(i);
    }
  }
  disk.depth.assign(count, 0);
  forest.enteredAt.assign(count, 0);
  forest.subtreeEnd.assign(count, 0);
  forest.startsOn.assign(count, 0);
  int entered = 0;
  visitDepthFirst(
      records, forest,
      [&](int entry) {
        const int next = records[at(entry)].next;
        disk.depth[at(entry)] = next < 0 ? 0 : disk.depth[at(next)] + 1;
        forest.startsOn[at(entry)] =
            (starts[at(entry)] ? 1 : 0) + (next < 0 ? 0 : forest.startsOn[at(next)]);
        forest.enteredAt[at(entry)] = entered++;
      },
      [&](int left) { forest.subtreeEnd[at(left)] = entered; });
  return forest;
}

// The lowest of values set at places 0..size-1, over any range of places.
class RangeLowest {
 public:
  explicit RangeLowest(std::size_t size) : size(size), tree(2 * size, kNone) {}
  static constexpr std::int64_t kNone = INT64_MAX;

  // Sets the value at `place` to `value` if that is lower.
  void lower(std::size_t place, std::int64_t value) {
    for (place += size; place > 0; place /= 2) tree[place] = std::min(tree[place], value);
  }
  // The lowest value at the places from `from` up to `to`, `to` not among
  // them; kNone when none is set.
  std::int64_t lowest(std::size_t from, std::size_t to) const {
    std::int64_t result = kNone;
    for (from += size, to += size; from < to; from /= 2, to /= 2) {
      if (from % 2 == 1) result = std::min(result, tree[from++]);
      if (to % 2 == 1) result = std::min(result, tree[--to]);
    }
    return result;
  }

 private:
  std::size_t size;
  std::vector<std::int64_t> tree;
};

// Visits the records from the ends of the walks back towards their starts,
// depth first, keeping for each identifier the record of it nearest the
// record being visited: the one a walk from there reaches first. Sets
// `sameNext` and answers the questions asked at each record.
void visitBackwards(DiskRecords& disk, const RecordForest& forest, RepeatQuestions& questions,
                    PathTallies& tallies) {
  const Records& records = disk.walks.records;
  const std::size_t count = records.size();
  int distinct = 0;
  const std::vector<int> id = denseIds(records, &distinct);
  disk.sameNext.assign(count, -1);
  // Kept only where a walk of many stretches asks for them.
  PathTallies* path = nullptr;
  for (const RepeatQuestion& question : questions.asked) {
    if (question.walk < 0) continue;
    if (!path) {
      path = &tallies;
      path->prepare(records);
    }
    const int after = records[at(disk.walks.walks[at(question.walk)].last)].next;
    if (after >= 0) path->copyWhenAt(after);
  }
  const auto sameNextDepth = [&](int index) {
    const int same = disk.sameNext[at(index)];
    return same < 0 ? -1 : disk.depth[at(same)];
  };
  std::vector<int> nearest(static_cast<std::size_t>(distinct), -1);
  std::vector<int>& sameNext = disk.sameNext;
  const auto enter = [&](int entry) {
    int& held = nearest[at(id[at(entry)])];
    sameNext[at(entry)] = held;
    held = entry;
    if (path) path->enter(entry, records[at(entry)], sameNextDepth(entry));
    const auto repeated = [&](int index) { return nearest[at(id[at(index)])] != index; };
    for (int q = questions.firstAt[at(entry)];
         q >= 0 && at(q) < questions.asked.size() && questions.asked[at(q)].first == entry; ++q) {
      const RepeatQuestion& question = questions.asked[at(q)];
      if (question.walk >= 0) {
        const d88::SharedWalks::Walk& walk = disk.walks.walks[at(question.walk)];
        disk.lowestR.begin(question.walk);
        disk.walkTallies[at(question.walk)] = path->tally(disk, entry, walk.last, [&](int i) {
          disk.lowestR.add({i, repeated(i)});
        });
        continue;
      }
      if (question.stretch < 0) {
        *question.answer = repeated(question.index);
        continue;
      }
      const RecordStretch& stretch = disk.stretches[at(question.stretch)];
      forEachInStretch(disk.walks, stretch,
                       [&](int i, int) { disk.repeatedWhereListed[at(i)] = repeated(i); });
    }
  };
  const auto leave = [&](int left) {
    nearest[at(id[at(left)])] = sameNext[at(left)];
    if (path) path->leave(records[at(left)], sameNextDepth(left));
  };
  visitDepthFirst(records, forest, enter, leave);
}

}  // namespace

namespace {

// Cuts `disk`'s walks into stretches, `starts` the records that begin one,
// and links each to the one after it. Returns for each record that begins
// a stretch that stretch (-1 for the others); `*ending` gets for each
// record that ends one that stretch.
std::vector<int> cutStretches(DiskRecords& disk, const std::vector<bool>& starts,
                              std::vector<int>* ending) {
  const Records& records = disk.walks.records;
  // The stretches, and the one each record that begins one begins.
  std::vector<int> stretchOf(records.size(), -1);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!starts[i]) continue;
    RecordStretch stretch;
    stretch.first = static_cast<int>(i);
    stretch.last = stretch.first;
    stretch.length = 1;
    for (int next = records[i].next; next >= 0 && !starts[at(next)];
         next = records[at(next)].next) {
      stretch.last = next;
      ++stretch.length;
    }
    stretchOf[i] = static_cast<int>(disk.stretches.size());
    disk.stretches.push_back(stretch);
  }

  // The stretch after each, and the one each record that ends one ends.
  std::vector<int>& stretchEnding = *ending;
  stretchEnding.assign(records.size(), -1);
  for (std::size_t s = 0; s < disk.stretches.size(); ++s) {
    RecordStretch& stretch = disk.stretches[s];
    const int after = records[at(stretch.last)].next;
    stretch.next = after < 0 ? -1 : stretchOf[at(after)];
    stretchEnding[at(stretch.last)] = static_cast<int>(s);
  }

  return stretchOf;
}

// Each track's stretches: as many as begin at its records, which are those
// that begin from its first record on, less those from the record after
// its last on.
void findWalkStretches(DiskRecords& disk, const RecordForest& forest,
                       const std::vector<int>& stretchOf, const std::vector<int>& stretchEnding) {
  const Records& records = disk.walks.records;
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    const d88::SharedWalks::Walk& walk = disk.walks.walks[at(track)];
    if (walk.first < 0) continue;
    const int after = records[at(walk.last)].next;
    disk.walkStretches[at(track)] = {
        stretchOf[at(walk.first)], stretchEnding[at(walk.last)],
        forest.startsOn[at(walk.first)] - (after < 0 ? 0 : forest.startsOn[at(after)])};
  }
}

// What each track's listing shows, found part by part, whatever the
// stretches of the walk. The earlier walks that take a record are those
// that start at it or at a record it is reached from, and go on to it;
// of those, the one that goes on furthest is the one whose last record is
// the least deep (the first such track). The walks listed so far are kept
// at the depth-first place of their first record, as their last record's
// depth and their track, so that the lowest over a record's subtree
// names that walk.
void findListings(DiskRecords& disk, const RecordForest& forest,
                  const std::vector<int>& stretchOf) {
  const Records& records = disk.walks.records;
  RangeLowest listed(records.size());
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    const d88::SharedWalks::Walk& walk = disk.walks.walks[at(track)];
    disk.listing.begin(track);
    if (walk.first < 0) continue;
    for (int position = 0, record = walk.first; position < walk.length;) {
      const std::int64_t furthest =
          listed.lowest(at(forest.enteredAt[at(record)]), at(forest.subtreeEnd[at(record)]));
      const int depth = disk.depth[at(record)];
      if (furthest == RangeLowest::kNone || furthest >> 8 > depth) {
        // No earlier walk takes it: its stretch is listed here.
        const int s = stretchOf[at(record)];
        const RecordStretch& stretch = disk.stretches[at(s)];
        disk.listing.add({s, {}});
        position += stretch.length;
        record = records[at(stretch.last)].next;
        continue;
      }
      const int named = static_cast<int>(furthest & 0xFF);
      const d88::SharedWalks::Walk& earlier = disk.walks.walks[at(named)];
      const int count =
          std::min(walk.length - position, depth - static_cast<int>(furthest >> 8) + 1);
      disk.listing.add({-1, {named, disk.depth[at(earlier.first)] - depth, count}});
      position += count;
      // Where this walk goes on, the earlier one has ended.
      record = records[at(earlier.last)].next;
    }
    listed.lower(at(forest.enteredAt[at(walk.first)]),
                 std::int64_t{disk.depth[at(walk.last)]} << 8 | track);
  }
}

// Whether track `track`'s walk takes so many stretches that its tallies and
// records of lowest R are found in the visit of the records.
bool manyStretches(const DiskRecords& disk, int track) {
  return static_cast<std::size_t>(disk.walkStretches[at(track)].count) > kStretchesTalliedApart;
}

// Each track's records of lowest R: the lowest of each of its stretches,
// merged. Each stretch's are (R, place in the stretch, record index).
// A heap of the lowest so far keeps each stretch's; all of them are held
// in one array, each stretch's from lowestFrom[s] to lowestFrom[s + 1].
// Tracks of many stretches are left to the visit of the records.
void findLowestR(DiskRecords& disk) {
  const Records& records = disk.walks.records;
  std::vector<std::tuple<int, int, int>> stretchLowest;
  std::vector<std::size_t> lowestFrom = {0};
  std::vector<std::tuple<int, int, int>> lowest;
  for (std::size_t s = 0; s < disk.stretches.size(); ++s) {
    lowest.clear();
    const RecordStretch& stretch = disk.stretches[s];
    forEachInStretch(disk.walks, stretch, [&](int i, int k) {
      keepIfLowest(lowest, std::tuple<int, int, int>{rOf(records[at(i)]), k, i});
    });
    std::sort_heap(lowest.begin(), lowest.end());
    stretchLowest.insert(stretchLowest.end(), lowest.begin(), lowest.end());
    lowestFrom.push_back(stretchLowest.size());
  }
  // Kept in a heap of the lowest so far: a stretch's next candidate, whose
  // R is no lower, is not looked at once one is turned away.
  struct Candidate {
    std::uint64_t key;  // R, then the position in the walk
    int index;
    bool operator<(const Candidate& other) const { return key < other.key; }
  };
  std::vector<Candidate> heap;
  std::vector<int> computedFor(records.size(), -1);  // by first record: the track done
  // The answers below point into the lists, which must not move.
  disk.lowestR.reserve(kLowestRecordsKept * d88::D88Image::kTrackCount);
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    const int first = disk.walks.walks[at(track)].first;
    if (first < 0 || manyStretches(disk, track)) continue;
    // Tracks that start at one record have the same walk.
    if (computedFor[at(first)] >= 0) {
      // Copied first: adding may move the list it copies.
      const auto earlier = disk.lowestR[computedFor[at(first)]];
      const std::vector<WalkedRecord> same(earlier.begin(), earlier.end());
      disk.lowestR.begin(track);
      for (const WalkedRecord& lowest : same) disk.lowestR.add(lowest);
      continue;
    }
    computedFor[at(first)] = track;
    heap.clear();
    std::uint64_t position = 0;
    forEachWalkStretch(disk, track, [&](int s) {
      for (std::size_t k = lowestFrom[at(s)]; k < lowestFrom[at(s) + 1]; ++k) {
        const auto& [r, place, index] = stretchLowest[k];
        const Candidate candidate{std::uint64_t(r) << 40 | (position + std::uint64_t(place)),
                                  index};
        if (!keepIfLowest(heap, candidate)) break;
      }
      position += static_cast<std::uint64_t>(disk.stretches[at(s)].length);
    });
    std::sort_heap(heap.begin(), heap.end());
    disk.lowestR.begin(track);
    for (const Candidate& candidate : heap) disk.lowestR.add({candidate.index, false});
  }
}

// What is repeated where: asked at each walk's first record, once the
// answers' places no longer move.
RepeatQuestions askWhatRepeats(DiskRecords& disk) {
  const Records& records = disk.walks.records;
  RepeatQuestions questions;
  disk.repeatedWhereListed = std::make_unique<bool[]>(records.size());
  for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
    const int first = disk.walks.walks[at(track)].first;
    if (first < 0) continue;
    if (manyStretches(disk, track)) questions.asked.push_back({first, 0, nullptr, -1, track});
    for (WalkedRecord& lowest : disk.lowestR[track]) {
      questions.asked.push_back({first, lowest.index, &lowest.repeated, -1});
    }
    for (const ListingPart& part : disk.listing[track]) {
      if (part.stretch >= 0) questions.asked.push_back({first, 0, nullptr, part.stretch});
    }
  }
  std::stable_sort(
      questions.asked.begin(), questions.asked.end(),
      [](const RepeatQuestion& a, const RepeatQuestion& b) { return a.first < b.first; });
  questions.firstAt.assign(records.size(), -1);
  for (std::size_t q = questions.asked.size(); q-- > 0;) {
    questions.firstAt[at(questions.asked[q].first)] = static_cast<int>(q);
  }
  return questions;
}

}  // namespace

DiskRecords readDiskRecords(d88::D88Image& image, const std::vector<int>& tracks,
                            PathTallies& tallies) {
  DiskRecords disk;
  disk.walks = image.walkTracks(tracks);
  readSwappedCounts(disk);
  const std::vector<bool> starts = stretchStarts(disk.walks);
  std::vector<int> stretchEnding;
  const std::vector<int> stretchOf = cutStretches(disk, starts, &stretchEnding);
  RecordForest forest = recordForest(disk, starts);
  findWalkStretches(disk, forest, stretchOf, stretchEnding);
  findListings(disk, forest, stretchOf);
  // What only the listing needed, given back before the visit below.
  forest.enteredAt = forest.subtreeEnd = forest.startsOn = {};
  stretchEnding = {};
  findLowestR(disk);
  RepeatQuestions questions = askWhatRepeats(disk);
  visitBackwards(disk, forest, questions, tallies);
  return disk;
}

int depthsAtLeast(const std::vector<int>& sortedDepths, std::size_t from, std::size_t to,
                  int depth) {
  const auto begin = sortedDepths.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(to);
  return static_cast<int>(end -
                          std::lower_bound(begin + static_cast<std::ptrdiff_t>(from), end, depth));
}
