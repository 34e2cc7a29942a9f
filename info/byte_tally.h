// ByteTally: how many times each value of a byte field (a record's C, H or
// N) was seen, and the most common value, so that every count of a track's
// most common values breaks ties one way.

#ifndef INFO_BYTE_TALLY_H_
#define INFO_BYTE_TALLY_H_

#include <array>
#include <cstddef>

class ByteTally {
 public:
  // Counts `value` (0..255) `times` more times.
  void add(int value, int times) {
    const int count = counts[static_cast<std::size_t>(value)] += times;
    const int bestCount = counts[static_cast<std::size_t>(best)];
    if (count > bestCount || (count == bestCount && value < best)) best = value;
  }
  // The most common value so far: the smallest of those tied, 0 before any.
  int mostCommon() const { return best; }

 private:
  std::array<int, 256> counts{};
  int best = 0;
};

#endif  // INFO_BYTE_TALLY_H_
