// A sort of records by a 32-bit key whose time no choice of keys can
// steer: a least-significant-digit radix sort, a byte at a time. The sector
// search and d88info's records use it where the keys come from the image.

#ifndef D88_SORT_BY_KEY_H_
#define D88_SORT_BY_KEY_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace d88 {

// Sorts `entries` (anything with a std::uint32_t `key`) by key, keeping the
// order of equal keys: a pass for each byte of the key, lowest first,
// through `scratch`, skipping a byte that all keys share; up to 128
// entries by comparison instead. The time grows with the entries alone,
// whatever the keys.
template <typename Entry>
void sortByKey(std::vector<Entry>& entries, std::vector<Entry>& scratch) {
  // A few entries (a track's) are sorted faster by comparing them.
  constexpr std::size_t kFewEntries = 128;
  if (entries.size() <= kFewEntries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return;
  }
  scratch.resize(entries.size());
  // The counts of each byte of the keys, all four in one pass.
  std::array<std::array<std::size_t, 257>, 4> starts{};
  for (const Entry& entry : entries) {
    for (int byte = 0; byte < 4; ++byte) ++starts[byte][(entry.key >> (8 * byte) & 0xFF) + 1];
  }
  for (int byte = 0; byte < 4; ++byte) {
    std::array<std::size_t, 257>& at = starts[byte];
    if (std::find(at.begin(), at.end(), entries.size()) != at.end()) continue;
    for (std::size_t digit = 1; digit < at.size(); ++digit) at[digit] += at[digit - 1];
    for (const Entry& entry : entries) scratch[at[entry.key >> (8 * byte) & 0xFF]++] = entry;
    entries.swap(scratch);
  }
}

}  // namespace d88

#endif  // D88_SORT_BY_KEY_H_
