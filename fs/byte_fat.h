// The file allocation table N88-BASIC and F-BASIC keep: a byte per
// cluster (fs/cluster_chains.h). A byte below the cluster count is the next
// cluster of a chain; 0xC0 and up, to 0xC0 + the records of a cluster, ends
// a chain and says how many of the last cluster's records are used; 0xFE
// is a cluster the system keeps; 0xFF a free one. N88-BASIC
// (fs/n88_basic.cpp) and F-BASIC (fs/f_basic.cpp) differ in where the table
// and the directory lie, in which track cluster 0 is, in the size of a
// cluster, and in what the last byte counts.

#ifndef FS_BYTE_FAT_H_
#define FS_BYTE_FAT_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "cluster_chains.h"

namespace byte_fat {

constexpr std::uint8_t kReserved = 0xFE, kFree = 0xFF;
constexpr std::uint8_t kLastCluster = 0xC0;

struct Table {
  cluster_chains::Layout layout;
  // The records used of a chain's last cluster are its byte less 0xC0,
  // plus this: 0 where 0xC1 means one record (N88-BASIC), 1 where 0xC0
  // does (F-BASIC).
  int lastRecordsBias = 0;
};

// The table's links of clusters 0..layout.clusters - 1, whose bytes start
// at `first`, when each byte is one the table may hold (a cluster other
// than its own, an end, reserved or free); none otherwise.
std::optional<std::vector<cluster_chains::Link>> soundLinks(const Table& table,
                                                            const std::uint8_t* first);

}  // namespace byte_fat

#endif  // FS_BYTE_FAT_H_
