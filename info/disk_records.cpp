#include "info/disk_records.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

namespace {

using Records = std::vector<SharedWalks::Record>;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

int rOf(const SharedWalks::Record& record) { return static_cast<int>(record.id >> 8 & 0xFF); }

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

// Which records begin a stretch.
std::vector<bool> stretchStarts(const SharedWalks& walks) {
  const Records& records = walks.records;
  std::vector<bool> starts(records.size(), false);
  std::vector<int> reachedFrom(records.size(), 0);
  for (const SharedWalks::Record& record : records) {
    if (record.next >= 0) ++reachedFrom[at(record.next)];
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (reachedFrom[i] > 1) starts[i] = true;
  }
  for (const SharedWalks::Walk& walk : walks.walks) {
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
  std::vector<std::uint64_t> keys(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    keys[i] = std::uint64_t{records[i].id} << 32 | i;
  }
  std::sort(keys.begin(), keys.end());
  std::vector<int> dense(records.size());
  int number = -1;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k == 0 || keys[k] >> 32 != keys[k - 1] >> 32) ++number;
    dense[static_cast<std::size_t>(keys[k] & 0xFFFFFFFF)] = number;
  }
  *distinct = number + 1;
  return dense;
}

// A question asked when the depth-first visit below reaches a walk's first
// record `first`: is the record `index` repeated in that walk (the answer
// goes to `*answer`), or, with `stretch` set, is each record of that
// stretch listed at the walk's track (the answers go to
// DiskRecords::repeatedWhereListed)?
struct RepeatQuestion {
  int first;
  int index;
  bool* answer;
  int stretch;
};

// The questions, all in one array, ordered by the record they are asked at,
// and where each record's begin (-1 for a record asked nothing).
struct RepeatQuestions {
  std::vector<RepeatQuestion> asked;
  std::vector<int> firstAt;
};

// Visits the records from the ends of the walks back towards their starts,
// depth first, keeping for each identifier the record of it nearest the
// record being visited: the one a walk from there reaches first. Sets
// `depth` and `sameNext` and answers the questions asked at each record.
void visitBackwards(DiskRecords& disk, RepeatQuestions& questions) {
  const Records& records = disk.walks.records;
  const std::size_t count = records.size();
  int distinct = 0;
  const std::vector<int> id = denseIds(records, &distinct);
  // The records each record is reached from, as one array.
  std::vector<int> firstChild(count + 1, 0), children(count);
  for (const SharedWalks::Record& record : records) {
    if (record.next >= 0) ++firstChild[at(record.next) + 1];
  }
  for (std::size_t i = 0; i < count; ++i) firstChild[i + 1] += firstChild[i];
  std::vector<int> filled(firstChild.begin(), firstChild.end() - 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (records[i].next >= 0) children[at(filled[at(records[i].next)]++)] = static_cast<int>(i);
  }
  disk.depth.assign(count, 0);
  disk.sameNext.assign(count, -1);
  std::vector<int> nearest(static_cast<std::size_t>(distinct), -1);
  std::vector<int>& sameNext = disk.sameNext;
  // Entries: a record to enter, or (as -1 - index) one to leave.
  std::vector<int> stack;
  for (std::size_t root = 0; root < count; ++root) {
    if (records[root].next >= 0) continue;
    stack.push_back(static_cast<int>(root));
    while (!stack.empty()) {
      const int entry = stack.back();
      stack.pop_back();
      if (entry < 0) {
        const int left = -1 - entry;
        nearest[at(id[at(left)])] = sameNext[at(left)];
        continue;
      }
      const int next = records[at(entry)].next;
      disk.depth[at(entry)] = next < 0 ? 0 : disk.depth[at(next)] + 1;
      int& held = nearest[at(id[at(entry)])];
      sameNext[at(entry)] = held;
      held = entry;
      const auto repeated = [&](int index) { return nearest[at(id[at(index)])] != index; };
      for (int q = questions.firstAt[at(entry)];
           q >= 0 && at(q) < questions.asked.size() && questions.asked[at(q)].first == entry; ++q) {
        const RepeatQuestion& question = questions.asked[at(q)];
        if (question.stretch < 0) {
          *question.answer = repeated(question.index);
          continue;
        }
        const RecordStretch& stretch = disk.stretches[at(question.stretch)];
        forEachInStretch(disk.walks, stretch,
                         [&](int i, int) { disk.repeatedWhereListed[at(i)] = repeated(i); });
      }
      stack.push_back(-1 - entry);
      for (int c = firstChild[at(entry)]; c < firstChild[at(entry) + 1]; ++c) {
        stack.push_back(children[at(c)]);
      }
    }
  }
}

}  // namespace

DiskRecords readDiskRecords(D88Image& image, const std::vector<int>& tracks) {
  DiskRecords disk;
  disk.walks = image.walkTracks(tracks);
  const Records& records = disk.walks.records;
  const std::vector<bool> starts = stretchStarts(disk.walks);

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

  // Each track's stretches, and where each stretch is listed: in the first
  // track that takes it.
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    const SharedWalks::Walk& walk = disk.walks.walks[at(track)];
    disk.trackStretches.begin(track);
    for (int position = 0, next = walk.first; position < walk.length;) {
      const int s = stretchOf[at(next)];
      RecordStretch& stretch = disk.stretches[at(s)];
      disk.trackStretches.add(s);
      if (stretch.listedAt < 0) stretch.listedAt = track;
      position += stretch.length;
      next = records[at(stretch.last)].next;
    }
  }

  // What each track's listing shows. For each stretch, the earlier walk
  // that takes it and goes on furthest from it: its track, the stretch's
  // place in it, and the records it has from there on.
  std::vector<int> namedFrom(disk.stretches.size(), -1), placeIn(disk.stretches.size(), 0),
      recordsLeft(disk.stretches.size(), 0);
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    const int length = disk.walks.walks[at(track)].length;
    const auto stretches = disk.trackStretches[track];
    disk.listing.begin(track);
    int position = 0;
    for (auto s = stretches.begin(); s != stretches.end();) {
      if (namedFrom[at(*s)] < 0) {
        disk.listing.add({*s, {}});
        position += disk.stretches[at(*s)].length;
        ++s;
        continue;
      }
      const int count = std::min(length - position, recordsLeft[at(*s)]);
      disk.listing.add({-1, {namedFrom[at(*s)], placeIn[at(*s)], count}});
      // Both walks end where a stretch does.
      for (const int end = position + count; position < end; ++s) {
        position += disk.stretches[at(*s)].length;
      }
    }
    position = 0;
    for (const int s : stretches) {
      if (length - position > recordsLeft[at(s)]) {
        namedFrom[at(s)] = track;
        placeIn[at(s)] = position;
        recordsLeft[at(s)] = length - position;
      }
      position += disk.stretches[at(s)].length;
    }
  }

  // Each track's records of lowest R: the lowest of each of its stretches,
  // merged. Each stretch's are (R, place in the stretch, record index).
  // A heap of the lowest so far keeps each stretch's; all of them are held
  // in one array, each stretch's from lowestFrom[s] to lowestFrom[s + 1].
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
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    const int first = disk.walks.walks[at(track)].first;
    if (first < 0) continue;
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
    for (const int s : disk.trackStretches[track]) {
      for (std::size_t k = lowestFrom[at(s)]; k < lowestFrom[at(s) + 1]; ++k) {
        const auto& [r, place, index] = stretchLowest[k];
        const Candidate candidate{std::uint64_t(r) << 40 | (position + std::uint64_t(place)),
                                  index};
        if (!keepIfLowest(heap, candidate)) break;
      }
      position += static_cast<std::uint64_t>(disk.stretches[at(s)].length);
    }
    std::sort_heap(heap.begin(), heap.end());
    disk.lowestR.begin(track);
    for (const Candidate& candidate : heap) disk.lowestR.add({candidate.index, false});
  }

  // What is repeated where: asked at each walk's first record, once the
  // answers' places no longer move.
  RepeatQuestions questions;
  disk.repeatedWhereListed = std::make_unique<bool[]>(records.size());
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    const int first = disk.walks.walks[at(track)].first;
    if (first < 0) continue;
    for (WalkedRecord& lowest : disk.lowestR[track]) {
      questions.asked.push_back({first, lowest.index, &lowest.repeated, -1});
    }
    for (const int s : disk.trackStretches[track]) {
      if (disk.stretches[at(s)].listedAt == track)
        questions.asked.push_back({first, 0, nullptr, s});
    }
  }
  std::stable_sort(
      questions.asked.begin(), questions.asked.end(),
      [](const RepeatQuestion& a, const RepeatQuestion& b) { return a.first < b.first; });
  questions.firstAt.assign(records.size(), -1);
  for (std::size_t q = questions.asked.size(); q-- > 0;) {
    questions.firstAt[at(questions.asked[q].first)] = static_cast<int>(q);
  }
  visitBackwards(disk, questions);
  return disk;
}
