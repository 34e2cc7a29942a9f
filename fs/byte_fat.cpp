#include "byte_fat.h"

#include <set>

namespace byte_fat {

bool isSoundEntry(const Layout& layout, int cluster, std::uint8_t entry) {
  if (entry < layout.clusters) return entry != cluster;
  if (entry == kReserved || entry == kFree) return true;
  const int used = entry - kLastCluster + layout.lastSectorsBias;
  return entry >= kLastCluster && used >= 1 && used <= kClusterSectors;
}

std::optional<std::vector<std::uint8_t>> soundTable(const Layout& layout,
                                                    const std::uint8_t* first) {
  std::vector<std::uint8_t> entries(first, first + layout.clusters);
  for (int cluster = 0; cluster < layout.clusters; ++cluster) {
    if (!isSoundEntry(layout, cluster, entries[static_cast<std::size_t>(cluster)])) {
      return std::nullopt;
    }
  }
  return entries;
}

std::string trimmed(std::string bytes) {
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return bytes;
}

std::int64_t bytesOf(const std::vector<SectorRun>& runs) {
  std::int64_t bytes = 0;
  for (const SectorRun& run : runs) bytes += std::int64_t{run.count} * kSectorBytes;
  return bytes;
}

bool readRecord(d88::D88Image& image, int track, int r, std::uint8_t* dest) {
  return image.readSector(track, track / 2, track % 2, r, kSizeCode, dest, kSectorBytes) ==
         kSectorBytes;
}

std::vector<SectorRun> Chains::sectors(int start, const std::string& name,
                                       std::vector<std::string>* damage) {
  std::vector<SectorRun> runs;
  std::set<int> seen;
  for (int cluster = start;;) {
    if (cluster >= layout_.clusters) {
      damage->push_back("its cluster chain runs past the disk, to cluster " +
                        std::to_string(cluster));
      break;
    }
    if (!seen.insert(cluster).second) {
      damage->push_back("its cluster chain loops at cluster " + std::to_string(cluster));
      break;
    }
    const std::uint8_t entry = entries_[static_cast<std::size_t>(cluster)];
    if (entry == kFree || entry == kReserved) {
      damage->push_back(entry == kFree ? "its cluster chain reaches a free cluster"
                                       : "its cluster chain reaches a cluster the system keeps");
      break;
    }
    const auto [at, added] = owner_.emplace(cluster, name);
    if (!added) {
      damage->push_back("its cluster chain crosses that of " + at->second + " at cluster " +
                        std::to_string(cluster));
      break;
    }
    // The table's entries are sound (isSoundEntry()), so an end says 1 to 8.
    const bool last = entry >= layout_.clusters;
    const int used = last ? entry - kLastCluster + layout_.lastSectorsBias : kClusterSectors;
    const int track = layout_.firstTrack + cluster / 2;
    const int r = cluster % 2 * kClusterSectors + 1;
    appendRun(&runs, {track, track / 2, track % 2, r, used});
    if (last) break;
    cluster = entry;
  }
  return runs;
}

std::int64_t Chains::freeBytes() const {
  std::int64_t free = 0;
  for (const std::uint8_t entry : entries_) free += entry == kFree ? 1 : 0;
  return free * kClusterSectors * kSectorBytes;
}

std::vector<SectorRun> wholeTracks(int first, int end) {
  std::vector<SectorRun> runs;
  for (int track = first; track < end; ++track) {
    runs.push_back({track, track / 2, track % 2, 1, kTrackSectors});
  }
  return runs;
}

}  // namespace byte_fat
