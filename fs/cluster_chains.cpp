/*
 * Follows a file's clusters through the decoded links and turns them into runs of sectors. The
 * walk stops at the first damage it meets, describes it, and still returns the runs gathered so
 * far. Claims on clusters outlast a single walk, so the order in which files are walked decides
 * which one keeps a shared cluster.
 */
#include "cluster_chains.h"

#include <algorithm>
#include <set>

namespace cluster_chains {

std::vector<SectorRun> recordRuns(const Layout& layout, int first, int count) {
  std::vector<SectorRun> runs;
  for (int record = first; record < first + count;) {
    // With 16 records a track, 4 records from record 14 become R 15 to 16 on the first track, then
    // R 1 to 2 on the next.
    const int track = layout.firstTrack + record / layout.trackRecords;
    const int r = record % layout.trackRecords + 1;
    const int inTrack = std::min(first + count - record, layout.trackRecords - r + 1);
    appendRun(&runs, {track, track / 2, track % 2, r, inTrack});
    record += inTrack;
  }
  return runs;
}

bool readRecord(d88::D88Image& image, int track, int r, std::uint8_t* dest) {
  return image.readSector(track, track / 2, track % 2, r, kSizeCode, dest, kSectorBytes) ==
         kSectorBytes;
}

std::string missingDirectoryRecord(int track, int r) {
  return "directory record C " + std::to_string(track / 2) + " H " + std::to_string(track % 2) +
         " R " + std::to_string(r) + " is missing or short";
}

std::string trimmed(std::string bytes) {
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return bytes;
}

std::int64_t bytesOf(const std::vector<SectorRun>& runs) {
  std::int64_t bytes = 0;
  // Widened before multiplying, so the product is not computed in int.
  for (const SectorRun& run : runs) bytes += std::int64_t{run.count} * kSectorBytes;
  return bytes;
}

std::vector<SectorRun> Chains::sectors(int start, const std::string& name,
                                       std::vector<std::string>* damage) {
  std::vector<SectorRun> runs;
  std::set<int> seen;
  for (int cluster = start;;) {
    // Checked before `links_` is indexed. Links stay below the cluster count by the constructor's
    // condition, so this guards `start`.
    if (cluster >= layout_.clusters) {
      damage->push_back("its cluster chain runs past the disk, to cluster " +
                        std::to_string(cluster));
      break;
    }
    // Tested before ownership, or a loop would be reported as the file crossing its own chain.
    if (!seen.insert(cluster).second) {
      damage->push_back("its cluster chain loops at cluster " + std::to_string(cluster));
      break;
    }
    const Link link = links_[static_cast<std::size_t>(cluster)];
    if (link.kind == Link::Kind::kFree || link.kind == Link::Kind::kSystem) {
      damage->push_back(link.kind == Link::Kind::kFree
                            ? "its cluster chain reaches a free cluster"
                            : "its cluster chain reaches a cluster the system keeps");
      break;
    }
    // Claims last as long as the object, so walking the same chain a second time reports a
    // crossing at its first cluster.
    const auto [at, added] = owner_.emplace(cluster, name);
    if (!added) {
      damage->push_back("its cluster chain crosses that of " + at->second + " at cluster " +
                        std::to_string(cluster));
      break;
    }
    const bool last = link.kind == Link::Kind::kEnd;
    for (const SectorRun& run : recordRuns(layout_, cluster * layout_.clusterRecords,
                                           last ? link.value : layout_.clusterRecords)) {
      appendRun(&runs, run);
    }
    if (last) break;
    cluster = link.value;
  }
  return runs;
}

std::int64_t Chains::freeBytes() const {
  std::int64_t free = 0;
  for (const Link& link : links_) free += link.kind == Link::Kind::kFree ? 1 : 0;
  // Whole clusters are counted: 3 free ones of 8 records make 6144 bytes.
  return free * layout_.clusterRecords * kSectorBytes;
}

}  // namespace cluster_chains
