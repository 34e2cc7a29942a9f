/*
 * Turns a table of one byte per cluster into links that a chain walk can follow without checking
 * each value again. A single byte that fits no kind rejects the whole table.
 */
#include "byte_fat.h"

namespace byte_fat {

using cluster_chains::Link;

std::optional<std::vector<Link>> soundLinks(const Table& table, const std::uint8_t* first) {
  const cluster_chains::Layout& layout = table.layout;
  std::vector<Link> links;
  links.reserve(static_cast<std::size_t>(layout.clusters));
  for (int cluster = 0; cluster < layout.clusters; ++cluster) {
    const std::uint8_t entry = first[cluster];
    // Byte 0xC3 gives 3 records with bias 0 and 4 with bias 1; below 0xC0 the result means nothing
    // and goes unused.
    const int used = entry - kLastCluster + table.lastRecordsBias;
    if (entry < layout.clusters && entry != cluster) {
      links.push_back({Link::Kind::kNext, entry});
    } else if (entry == kReserved || entry == kFree) {
      links.push_back({entry == kFree ? Link::Kind::kFree : Link::Kind::kSystem, 0});
    } else if (entry >= kLastCluster && used >= 1 && used <= layout.clusterRecords) {
      links.push_back({Link::Kind::kEnd, used});
    } else {
      return std::nullopt;
    }
  }
  return links;
}

}  // namespace byte_fat
