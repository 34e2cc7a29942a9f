// The file allocation table the disk BASICs of the 8-bit machines keep on a
// 2D disk (40 cylinders, 2 heads, 16 sectors of 256 bytes): a byte per
// cluster, a cluster being half a track (records 1..8 or 9..16), numbered
// from a first track on. A byte below the cluster count is the next cluster
// of a chain; 0xC0 and up, to 0xC0 + 8, ends a chain and says how many of
// the last cluster's sectors are used; 0xFE is a cluster the system keeps;
// 0xFF a free one. N88-BASIC (fs/n88_basic.cpp) and F-BASIC
// (fs/f_basic.cpp) differ in where the table and the directory lie, in
// which track cluster 0 is, and in what the last byte counts.

#ifndef FS_BYTE_FAT_H_
#define FS_BYTE_FAT_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fs/file_system.h"

namespace byte_fat {

constexpr int kSectorBytes = 256;
constexpr int kSizeCode = 1;  // N of a 256-byte record
constexpr int kTrackSectors = 16;
constexpr int kClusterSectors = 8;
constexpr std::uint8_t kReserved = 0xFE, kFree = 0xFF;
constexpr std::uint8_t kLastCluster = 0xC0;

struct Layout {
  int firstTrack = 0;  // the track index (2 * C + H) of cluster 0
  int clusters = 0;
  // The sectors used of a chain's last cluster are its byte less 0xC0,
  // plus this: 0 where 0xC1 means one sector (N88-BASIC), 1 where 0xC0
  // does (F-BASIC).
  int lastSectorsBias = 0;
};

// Whether `entry` is one the table may hold: a cluster, an end, reserved
// or free. A cluster that is its own next is not.
bool isSoundEntry(const Layout& layout, int cluster, std::uint8_t entry);

// The table's entries of clusters 0..layout.clusters - 1, which start at
// `first`, when each is sound (isSoundEntry()); none otherwise.
std::optional<std::vector<std::uint8_t>> soundTable(const Layout& layout,
                                                    const std::uint8_t* first);

// A directory's name field without the spaces that pad it.
std::string trimmed(std::string bytes);

// The bytes of a file that is its sectors, as the BASICs' directories keep
// no byte count: 256 for each sector of `runs`.
std::int64_t bytesOf(const std::vector<SectorRun>& runs);

// Reads the 256-byte record R `r` of track `track` (C = track / 2, H =
// track % 2) into `dest`; false when it is missing or short.
bool readRecord(d88::D88Image& image, int track, int r, std::uint8_t* dest);

// The files' chains read from one table: each cluster is given to one
// file, so that files that share a chain can't make the listing long.
class Chains {
 public:
  // `entries`, one per cluster, must each be sound (isSoundEntry()).
  Chains(const Layout& layout, std::vector<std::uint8_t> entries)
      : layout_(layout), entries_(std::move(entries)) {}

  // The sectors of the chain from `start`, in order, the last cluster's
  // unused sectors left out; damage said in `*damage` of what `name` calls
  // the file.
  std::vector<SectorRun> sectors(int start, const std::string& name,
                                 std::vector<std::string>* damage);

  // The bytes of the free clusters.
  std::int64_t freeBytes() const;

 private:
  Layout layout_;
  std::vector<std::uint8_t> entries_;  // entries_[cluster]
  std::map<int, std::string> owner_;
};

// The 16 records of each track in [first, end) as runs, for the sectors a
// file system keeps for itself.
std::vector<SectorRun> wholeTracks(int first, int end);

}  // namespace byte_fat

#endif  // FS_BYTE_FAT_H_
