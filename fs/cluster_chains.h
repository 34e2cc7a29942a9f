// The cluster chains of the 8-bit machines' disk BASICs: disks of 256-byte
// records numbered in order over the tracks (track 2 * C + H, records
// R 1..n of each), grouped into clusters of a fixed number of records, and
// a table that gives each cluster's next one, or says that it ends a chain
// (and how many of its records are used), is free, or is the system's.
// Each format decodes its own table into links (fs/byte_fat.h for
// N88-BASIC and F-BASIC, fs/hu_basic.cpp for Hu-BASIC); the walk of the
// chains, and the words for their damage, are here.

#ifndef FS_CLUSTER_CHAINS_H_
#define FS_CLUSTER_CHAINS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fs/file_system.h"

namespace cluster_chains {

constexpr int kSectorBytes = 256;
constexpr int kSizeCode = 1;  // N of a 256-byte record

struct Layout {
  int firstTrack = 0;      // the track index (2 * C + H) that cluster 0 starts
  int clusters = 0;        // the clusters the table covers
  int clusterRecords = 0;  // records in a cluster
  int trackRecords = 0;    // records in a track
};

// What the table says of one cluster.
struct Link {
  enum class Kind { kNext, kEnd, kFree, kSystem };
  Kind kind = Kind::kFree;
  int value = 0;  // the next cluster (kNext), or the records used (kEnd: 1..clusterRecords)
};

// The runs of `count` records from record `first` on (counted from cluster
// 0's first record), split where a track ends.
std::vector<SectorRun> recordRuns(const Layout& layout, int first, int count);

// Reads the 256-byte record R `r` of track `track` (C = track / 2, H =
// track % 2) into `dest`; false when it is missing or short.
bool readRecord(d88::D88Image& image, int track, int r, std::uint8_t* dest);

// The damage of a directory record that can't be read: "directory record
// C 18 H 1 R 3 is missing or short".
std::string missingDirectoryRecord(int track, int r);

// A directory's name field without the spaces that pad it.
std::string trimmed(std::string bytes);

// The bytes of a file that is its sectors: 256 for each sector of `runs`.
std::int64_t bytesOf(const std::vector<SectorRun>& runs);

// The files' chains read from one table: each cluster is given to one
// file, so that files that share a chain can't make the listing long.
class Chains {
 public:
  // `links` holds one link per cluster; a kNext's value is below
  // layout.clusters and not its own cluster, a kEnd's 1..clusterRecords.
  Chains(const Layout& layout, std::vector<Link> links)
      : layout_(layout), links_(std::move(links)) {}

  // The sectors of the chain from `start`, in order, the last cluster's
  // unused records left out; damage said in `*damage` of what `name` calls
  // the file.
  std::vector<SectorRun> sectors(int start, const std::string& name,
                                 std::vector<std::string>* damage);

  // The bytes of the free clusters.
  std::int64_t freeBytes() const;

 private:
  Layout layout_;
  std::vector<Link> links_;  // links_[cluster]
  std::map<int, std::string> owner_;
};

}  // namespace cluster_chains

#endif  // FS_CLUSTER_CHAINS_H_
