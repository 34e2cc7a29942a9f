// Tallies of the records from the one the depth-first visit of a disk's
// records is at to the end of the walks, kept as the visit enters and
// leaves records, so that a walk of many stretches is tallied at once: the
// C, H and N of the records, the depths of their DiskRecords::sameNext, and
// the records of each R in walk order. A walk's records are those from its
// first record on, less those from the record after its last; the tallies
// of the latter are copied as the visit passes it.
//
// The caller owns them and may hand the same ones to the disks of a chain
// one after another, so that a chain of small disks doesn't allocate their
// room again for each; two inspections at once need one each.

#ifndef INSPECT_PATH_TALLIES_H_
#define INSPECT_PATH_TALLIES_H_

#include <array>
#include <cstddef>
#include <vector>

#include "inspect/disk_records.h"
#include "inspect/most_common.h"

class PathTallies {
 public:
  // Makes them ready for a disk of `records`.
  void prepare(const std::vector<d88::SharedWalks::Record>& records);

  // Keeps the tallies from record `index` on when the visit passes it: the
  // counts of the values the disk holds, field by field.
  void copyWhenAt(int index);

  // `sameNextDepth` is the depth of the record's sameNext, -1 for none.
  void enter(int index, const d88::SharedWalks::Record& record, int sameNextDepth);
  void leave(const d88::SharedWalks::Record& record, int sameNextDepth);

  // The tallies of the walk from the record the visit is at, `first`, to
  // `last`, and its records of lowest R by `addLowest(index)`, in R order.
  template <typename AddLowest>
  WalkTally tally(const DiskRecords& disk, int first, int last, AddLowest addLowest) const;

 private:
  // The fields by number: C, H, N, then R.
  static constexpr std::size_t kR = 3;
  static std::size_t fieldOf(const d88::SharedWalks::Record& record, std::size_t field) {
    constexpr int kShift[4] = {24, 16, 0, 8};
    return record.id >> kShift[field] & 0xFF;
  }
  static std::size_t at(int index) { return static_cast<std::size_t>(index); }

  void change(const d88::SharedWalks::Record& record, int by);

  std::array<std::array<int, 256>, 3> counts{};  // C, H and N
  // A Fenwick tree of how many records have each sameNext depth: entry k
  // (from 1) stands for depth k - 2.
  std::vector<int> sameNextDepths;
  std::array<std::vector<int>, 256> byR;
  std::vector<int> copyAt;  // by record: its copy in `copies`, or -1
  std::vector<int> copies;
  std::array<std::vector<int>, 4> values;  // by field, those the disk's records hold
};

template <typename AddLowest>
WalkTally PathTallies::tally(const DiskRecords& disk, int first, int last,
                             AddLowest addLowest) const {
  WalkTally tally;
  tally.found = true;
  const int lastDepth = disk.depth[at(last)];
  // The records from `first` on whose sameNext lies before `last`'s depth
  // are those the walk doesn't repeat.
  int notRepeated = 0;
  for (std::size_t k = at(lastDepth + 1); k > 0; k -= k & (~k + 1)) {
    notRepeated += sameNextDepths[k];
  }
  tally.repeated = disk.depth[at(first)] + 1 - notRepeated;
  const int after = disk.walks.records[at(last)].next;
  const int* past = after < 0 ? nullptr : &copies[at(copyAt[at(after)])];
  int* common[3] = {&tally.commonC, &tally.commonH, &tally.commonN};
  for (std::size_t field = 0; field < 3; ++field) {
    MostCommon<int> most;
    for (const int value : values[field]) {
      most.offer(value, counts[field][at(value)] - (past ? *past++ : 0));
    }
    *common[field] = most.value();
  }
  std::size_t added = 0;
  for (const int r : values[kR]) {
    if (added == kLowestRecordsKept) break;
    const std::vector<int>& records = byR[at(r)];
    for (auto k = records.rbegin(); k != records.rend() && added < kLowestRecordsKept; ++k) {
      if (disk.depth[at(*k)] < lastDepth) break;
      addLowest(*k);
      ++added;
    }
  }
  return tally;
}

#endif  // INSPECT_PATH_TALLIES_H_
