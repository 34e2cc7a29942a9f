/*
 * Keeps running counts for the path from the record being visited to the end of the walks:
 * entering a record adds it, leaving takes it off. prepare() comes first for each disk, then
 * copyWhenAt() reserves room that enter() fills with a snapshot. The header's tally() subtracts a
 * snapshot to cut the path down to one walk.
 */
#include "inspect/path_tallies.h"

void PathTallies::prepare(const std::vector<d88::SharedWalks::Record>& records) {
  counts = {};
  // Entry 0 stays unused; depths -1 to size - 1 take entries 1 to size + 1.
  sameNextDepths.assign(records.size() + 2, 0);
  for (std::vector<int>& stack : byR) stack.clear();
  copyAt.assign(records.size(), -1);
  copies.clear();
  // The values the records hold, in order: a walk's are among them.
  std::array<std::array<bool, 256>, 4> held{};
  for (const d88::SharedWalks::Record& record : records) {
    for (std::size_t field = 0; field < 4; ++field) held[field][fieldOf(record, field)] = true;
  }
  for (std::size_t field = 0; field < 4; ++field) {
    values[field].clear();
    for (int value = 0; value < 256; ++value) {
      if (held[field][at(value)]) values[field].push_back(value);
    }
  }
}

void PathTallies::copyWhenAt(int index) {
  if (copyAt[at(index)] >= 0) return;
  // An offset, not a pointer, since later calls resize `copies`.
  copyAt[at(index)] = static_cast<int>(copies.size());
  copies.resize(copies.size() + values[0].size() + values[1].size() + values[2].size());
}

void PathTallies::enter(int index, const d88::SharedWalks::Record& record, int sameNextDepth) {
  change(record, +1);
  // Adding the lowest set bit reaches each entry that covers this depth: depth 3 updates 5, 6, 8,
  // 16 and so on.
  for (std::size_t k = at(sameNextDepth + 2); k < sameNextDepths.size(); k += k & (~k + 1)) {
    ++sameNextDepths[k];
  }
  byR[fieldOf(record, kR)].push_back(index);
  if (copyAt[at(index)] < 0) return;
  // The snapshot includes this record, in the field and value order tally() reads it back.
  auto copy = copies.begin() + copyAt[at(index)];
  for (std::size_t field = 0; field < 3; ++field) {
    for (const int value : values[field]) *copy++ = counts[field][at(value)];
  }
}

void PathTallies::leave(const d88::SharedWalks::Record& record, int sameNextDepth) {
  change(record, -1);
  for (std::size_t k = at(sameNextDepth + 2); k < sameNextDepths.size(); k += k & (~k + 1)) {
    --sameNextDepths[k];
  }
  // Pops the right index only if records are left in the reverse order of entering.
  byR[fieldOf(record, kR)].pop_back();
}

void PathTallies::change(const d88::SharedWalks::Record& record, int by) {
  for (std::size_t field = 0; field < 3; ++field) counts[field][fieldOf(record, field)] += by;
}
