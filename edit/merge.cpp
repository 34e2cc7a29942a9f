/*
 * Builds one disk out of several dumps of it, choosing record by record. mergeDisk takes the
 * header fields from the first dump present, settles an order of keys for each track, and then
 * compares the copies of each key whose status is 0. The largest group of equal copies wins and
 * its first dump supplies the record. Disagreements, and records with no status 0 copy, become
 * notes beside the merged disk.
 */
#include "edit/merge.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

using Key = std::tuple<int, int, int, int, int>;  // C, H, R, N, occurrence

// The keys of a track's records, in its order.
std::vector<Key> keysOf(const std::vector<d88::RecordToWrite>& records) {
  std::vector<Key> keys;
  std::map<std::tuple<int, int, int, int>, int> seen;
  for (const d88::RecordToWrite& record : records) {
    // The post-increment numbers repeats from 0: two records of C 0 H 0 R 1 N 1 get occurrences 0
    // and 1. No two keys of a track are equal, so the maps in mergeDisk lose no record.
    const int occurrence = seen[{record.c, record.h, record.r, record.n}]++;
    keys.emplace_back(record.c, record.h, record.r, record.n, occurrence);
  }
  return keys;
}

bool sameCopy(const d88::RecordToWrite& a, const d88::RecordToWrite& b) {
  // Status isn't compared, since mergeDisk passes in just copies whose status is 0.
  return a.data == b.data && a.deleted == b.deleted && a.fm == b.fm;
}

}  // namespace

MergedDisk mergeDisk(const std::vector<const d88::DiskToWrite*>& dumps) {
  MergedDisk merged;
  const d88::DiskToWrite* first = nullptr;
  std::size_t tracks = 0;
  for (const d88::DiskToWrite* dump : dumps) {
    if (dump == nullptr) continue;
    if (first == nullptr) first = dump;
    tracks = std::max(tracks, dump->tracks.size());
  }
  if (first == nullptr) return merged;
  merged.disk.name = first->name;
  merged.disk.writeProtected = first->writeProtected;
  merged.disk.media = first->media;
  merged.disk.tracks.resize(tracks);
  for (std::size_t t = 0; t < tracks; ++t) {
    // Each dump's records of the track, by key.
    std::vector<std::map<Key, const d88::RecordToWrite*>> copies(dumps.size());
    std::vector<Key> order;
    // The value one past the last dump means that no dump has this track yet. On equal record
    // counts the earlier dump stays, as the test below is a strict one.
    std::size_t most = 0, widest = dumps.size();
    for (std::size_t d = 0; d < dumps.size(); ++d) {
      if (dumps[d] == nullptr || t >= dumps[d]->tracks.size()) continue;
      const std::vector<d88::RecordToWrite>& records = dumps[d]->tracks[t];
      const std::vector<Key> keys = keysOf(records);
      for (std::size_t i = 0; i < records.size(); ++i) copies[d].emplace(keys[i], &records[i]);
      if (widest == dumps.size() || records.size() > most) {
        most = records.size();
        widest = d;
      }
    }
    // Such a track stays empty in the disk and gets no MergedTrack, so an entry of merged.tracks
    // is matched by its track number, not by its position.
    if (widest == dumps.size() || most == 0) continue;
    order = keysOf(dumps[widest]->tracks[t]);
    std::map<Key, bool> listed;
    for (const Key& key : order) listed[key] = true;
    for (std::size_t d = 0; d < dumps.size(); ++d) {
      if (dumps[d] == nullptr || t >= dumps[d]->tracks.size()) continue;
      for (const Key& key : keysOf(dumps[d]->tracks[t])) {
        // Records the widest dump lacks go to the end: with R 1, 2, 3 there and R 1, 4 here, the
        // order becomes 1, 2, 3, 4.
        if (listed.emplace(key, true).second) order.push_back(key);
      }
    }
    MergedTrack line;
    line.track = static_cast<int>(t);
    for (const Key& key : order) {
      // The clean copies, grouped by agreement, each group's first dump.
      std::vector<std::pair<int, int>> groups;  // (first dump, copies like it)
      int clean = 0, firstHolder = -1;
      for (std::size_t d = 0; d < dumps.size(); ++d) {
        const auto found = copies[d].find(key);
        if (found == copies[d].end()) continue;
        if (firstHolder < 0) firstHolder = static_cast<int>(d);
        if (found->second->status != 0) continue;
        ++clean;
        bool grouped = false;
        for (auto& [dump, count] : groups) {
          if (sameCopy(*copies[static_cast<std::size_t>(dump)].at(key), *found->second)) {
            ++count;
            grouped = true;
            break;
          }
        }
        if (!grouped) groups.emplace_back(static_cast<int>(d), 1);
      }
      int taken = firstHolder;
      MergeNote note;
      std::tie(note.c, note.h, note.r, note.n, note.occurrence) = key;
      note.track = static_cast<int>(t);
      if (!groups.empty()) {
        // Dumps holding A, B, B make the groups (0, 1) and (1, 2): dump 1 is taken, agreed is 2
        // and clean is 3. On a tie max_element gives the first group, so the earliest dump wins.
        const auto best =
            std::max_element(groups.begin(), groups.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        taken = best->first;
        if (groups.size() > 1) {
          note.kind = MergeNote::Kind::kConflict;
          note.taken = taken;
          note.agreed = best->second;
          note.clean = clean;
          merged.notes.push_back(note);
        }
      } else {
        note.kind = MergeNote::Kind::kNoClean;
        note.taken = taken;
        note.status = copies[static_cast<std::size_t>(taken)].at(key)->status;
        merged.notes.push_back(note);
      }
      // The record and its source are pushed together: sources[i] must name the dump of the
      // track's record i, which is how the merge command reads it.
      merged.disk.tracks[t].push_back(*copies[static_cast<std::size_t>(taken)].at(key));
      line.sources.push_back(taken);
    }
    merged.tracks.push_back(std::move(line));
  }
  return merged;
}
