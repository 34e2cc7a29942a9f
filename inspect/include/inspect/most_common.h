// The most common value of a tally, the smallest of those tied: the rule
// every summary of a track and of a disk takes its common C, H, N, sector
// count, sector size and track size by.

#ifndef INSPECT_MOST_COMMON_H_
#define INSPECT_MOST_COMMON_H_

template <typename Value>
class MostCommon {
 public:
  // `value` was seen `times` times. Values must be offered in increasing
  // order, each once, so that of those tied the first, the smallest, stays.
  void offer(const Value& value, int times) {
    if (times <= bestTimes) return;
    best = value;
    bestTimes = times;
  }
  // The most common so far; Value{} before any was seen.
  const Value& value() const { return best; }

 private:
  Value best{};
  int bestTimes = 0;
};

// The most common key of `tally`, a sorted map (or any range of key and
// count in increasing order of key).
template <typename Key, typename Tally>
Key mostCommonKey(const Tally& tally) {
  MostCommon<Key> most;
  for (const auto& [key, times] : tally) most.offer(key, times);
  return most.value();
}

#endif  // INSPECT_MOST_COMMON_H_
