// The groups of disks that hold the same content (--duplicates), after
// every image is listed, and with --near K the groups of disks whose
// records differ in K at most.

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <numeric>
#include <set>

#include "forms.h"
#include "info/listing.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"

using namespace forms;

namespace {

// Each track has one slot in the hash arrays, which trackHashes indexes by record.track without a
// check, so a record's track must lie in 0 to 163.
constexpr int kTracks = 164;
// Records named in a line of the near groups, at most.
constexpr std::size_t kRecordsShown = 16;

// Folds one value into a running hash. The order counts: the same values mixed in another order
// give another result.
std::uint64_t mixed(std::uint64_t seed, std::uint64_t value) {
  return (seed ^ value) * 0x100000001B3ULL + (seed >> 29);
}

// A hash of each track's records.
std::array<std::uint64_t, kTracks> trackHashes(const std::vector<RecordHash>& records) {
  // A track without records keeps the hash 0, so a track empty on both disks counts as alike.
  std::array<std::uint64_t, kTracks> hashes{};
  for (const RecordHash& record : records) {
    std::uint64_t& hash = hashes[static_cast<std::size_t>(record.track)];
    hash = mixed(hash, record.hash);
    // The identifier is mixed in too, so that equal record hashes under different identifiers
    // still tell two tracks apart. C 1, H 0, R 2, N 1 packs to 0x01000201, and the occurrence goes
    // in from bit 32 up.
    hash = mixed(hash, static_cast<std::uint64_t>(record.c << 24 | record.h << 16 | record.r << 8 |
                                                  record.n) ^
                           static_cast<std::uint64_t>(record.occurrence) << 32);
  }
  return hashes;
}

// The groups of the disks (by index) whose records differ in at most
// `most`, linked pair by pair. Two such disks differ in at most `most`
// tracks, so that of the `most` + 1 sets of tracks whose index leaves one
// remainder by `most` + 1, one at least is alike in both: only disks alike
// in one of them are compared.
std::vector<std::vector<std::size_t>> nearGroups(const std::vector<DiskEntry>& disks, int most) {
  // A union-find forest: a disk whose parent is itself stands for its group, and at first every
  // disk does.
  std::vector<std::size_t> parent(disks.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  // Walks up to the disk that stands for x's group, pointing each visited disk at its grandparent
  // so that later walks are shorter.
  const auto root = [&](std::size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::vector<std::array<std::uint64_t, kTracks>> tracks(disks.size());
  std::vector<bool> matched(disks.size(), false);
  for (std::size_t i = 0; i < disks.size(); ++i) {
    // Disks with no records stay out of every bucket and group; their track hashes are never read.
    matched[i] = disks[i].records != nullptr && !disks[i].records->empty();
    if (matched[i]) tracks[i] = trackHashes(*disks[i].records);
  }
  // With `most` 2 the sets are tracks 0, 3, 6..., tracks 1, 4, 7... and tracks 2, 5, 8...: two
  // differing tracks touch two sets at most, so the third puts both disks in one bucket. From
  // `most` 164 on, some sets have no tracks and every pair is compared.
  const int sets = most + 1;
  std::map<std::pair<int, std::uint64_t>, std::vector<std::size_t>> alike;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    if (!matched[i]) continue;
    for (int set = 0; set < sets; ++set) {
      std::uint64_t key = static_cast<std::uint64_t>(set);
      for (int track = set; track < kTracks; track += sets) {
        key = mixed(key, tracks[i][static_cast<std::size_t>(track)]);
      }
      alike[{set, key}].push_back(i);
    }
  }
  std::set<std::pair<std::size_t, std::size_t>> compared;
  for (const auto& [key, members] : alike) {
    for (std::size_t x = 0; x < members.size(); ++x) {
      for (std::size_t y = x + 1; y < members.size(); ++y) {
        const std::size_t a = members[x], b = members[y];
        // A pair already linked through other disks needs no comparison, and a pair that shares
        // several buckets is compared once. Members are in ascending order, so a pair is always
        // stored as (lower, higher).
        if (root(a) == root(b) || !compared.insert({a, b}).second) continue;
        int differingTracks = 0;
        // Every track whose hash differs holds at least one differing record, so this cheap count
        // rules pairs out before their records are compared.
        for (std::size_t t = 0; t < kTracks; ++t) differingTracks += tracks[a][t] != tracks[b][t];
        if (differingTracks > most) continue;
        const std::size_t differing =
            differingRecords(*disks[a].records, *disks[b].records, static_cast<std::size_t>(most))
                .size();
        if (differing <= static_cast<std::size_t>(most)) parent[root(b)] = root(a);
      }
    }
  }
  // Filled in index order, so the front of each group is its lowest disk, the one the others are
  // later compared with.
  std::map<std::size_t, std::vector<std::size_t>> byRoot;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    if (matched[i]) byRoot[root(i)].push_back(i);
  }
  std::vector<std::vector<std::size_t>> groups;
  for (const auto& rooted : byRoot) {
    const std::vector<std::size_t>& members = rooted.second;
    if (members.size() < 2) continue;
    // A group whose disks all have one content is already listed among the duplicates. One
    // differing disk is enough to keep the whole group, identical disks included.
    const std::string& content = disks[members.front()].contentSha256;
    const bool allSame = std::all_of(members.begin(), members.end(), [&](std::size_t i) {
      return disks[i].contentSha256 == content;
    });
    if (!allSame) groups.push_back(members);
  }
  // The disk that stands for a group needn't be its lowest, so the map's order isn't that of the
  // first disks; sorting the lists makes it so.
  std::sort(groups.begin(), groups.end());
  return groups;
}

std::string recordText(const RecordHash& record) {
  return "track " + std::to_string(record.track) + " C " + std::to_string(record.c) + " H " +
         std::to_string(record.h) + " R " + std::to_string(record.r) + " N " +
         std::to_string(record.n);
}

// The name is given twice, as text converted from Shift_JIS and as the bytes it came from.
Json diskEntryJson(const DiskEntry& disk) {
  Json entry = imageJson(disk.image, disk.member);
  entry["disk"] = disk.disk;
  entry["format"] = disk.raw ? "raw" : "d88";
  entry["name"] = withSeparatedEscapes(utf8FromShiftJis(disk.nameBytes));
  entry["nameBytes"] = bytesJson(disk.nameBytes);
  return entry;
}

std::string diskEntryText(const DiskEntry& disk) {
  return shownName(disk.image, disk.member) + ": disk " + std::to_string(disk.disk) + ", " +
         (disk.raw ? "raw sector image" : "name " + quotedText(disk.nameBytes));
}

}  // namespace

// A negative `near` leaves the near groups out. Text is written as the groups are met, while JSON
// is gathered and written as one document at the end. Returns false, with the sink's error in
// `error`, when finishing the output reports one.
bool writeDuplicates(std::FILE* out, const std::vector<DiskEntry>& disks, bool json, int near,
                     int* error) {
  // Groups in the order of their first disk.
  std::vector<std::vector<const DiskEntry*>> groups;
  // Maps a content digest to its group's place in `groups`, since the map's own order would be
  // that of the digests.
  std::map<std::string, std::size_t> groupOf;
  for (const DiskEntry& disk : disks) {
    if (disk.contentSha256.empty()) continue;  // nothing on it to be the same
    // The size before the append is the new group's index; for a digest seen before, emplace
    // changes nothing and `at` leads to its group.
    const auto [at, added] = groupOf.emplace(disk.contentSha256, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(&disk);
  }
  Sink sink(out);
  Json all = Json::array();
  int shown = 0;
  for (const auto& group : groups) {
    if (group.size() < 2) continue;
    ++shown;
    Json members = Json::array();
    if (!json) {
      sink.write(std::to_string(group.size()) + " disks hold the content " +
                 group.front()->contentSha256 + ":\n");
    }
    for (const DiskEntry* disk : group) {
      if (json) {
        members.push_back(diskEntryJson(*disk));
      } else {
        sink.write("  " + diskEntryText(*disk) + "\n");
      }
    }
    if (json) all.push_back({{"contentSha256", group.front()->contentSha256}, {"disks", members}});
  }
  if (!json && shown == 0) {
    sink.write("no two of the " + std::to_string(disks.size()) + " disks hold the same content\n");
  }
  Json nearJson = nullptr;
  if (near >= 0) {
    // These groups hold indexes into `disks`, and nearGroups admits only disks with records, so
    // the `records` pointers below can be dereferenced.
    const std::vector<std::vector<std::size_t>> groups = nearGroups(disks, near);
    Json nearGroupsJson = Json::array();
    for (const std::vector<std::size_t>& group : groups) {
      Json members = Json::array();
      if (!json) {
        sink.write(std::to_string(group.size()) + " disks differ in at most " +
                   std::to_string(near) + (near == 1 ? " record" : " records") + ":\n");
      }
      const DiskEntry& first = disks[group.front()];
      for (const std::size_t i : group) {
        // Linking goes pair by pair, so a disk may differ from the first in more than `near`
        // records: with `near` 2, A and B may differ in 2, B and C in 2 others, and A and C in 4.
        // The limit passed here is therefore not `near`.
        const std::vector<RecordHash> differing =
            i == group.front() ? std::vector<RecordHash>{}
                               : differingRecords(*first.records, *disks[i].records,
                                                  std::numeric_limits<std::size_t>::max() - 1);
        if (json) {
          Json entry = diskEntryJson(disks[i]);
          Json records = Json::array();
          for (const RecordHash& record : differing) {
            records.push_back({{"track", record.track},
                               {"c", record.c},
                               {"h", record.h},
                               {"r", record.r},
                               {"n", record.n},
                               {"occurrence", record.occurrence}});
          }
          entry["differingRecords"] = records;
          members.push_back(entry);
          continue;
        }
        std::string line = "  " + diskEntryText(disks[i]);
        if (!differing.empty()) {
          line += "; " +
                  counted(static_cast<std::int64_t>(differing.size()), "record differs",
                          "records differ") +
                  " from the first's: ";
          for (std::size_t k = 0; k < differing.size() && k < kRecordsShown; ++k) {
            line += (k == 0 ? "" : ", ") + recordText(differing[k]);
          }
          // JSON lists every differing record, text the first 16: of 20, it names 16 and ends with
          // "and 4 more".
          if (differing.size() > kRecordsShown) {
            line += ", and " + std::to_string(differing.size() - kRecordsShown) + " more";
          }
        } else if (i != group.front() && disks[i].contentSha256 == first.contentSha256) {
          // Having no differing records isn't enough for this note: the content digests must be
          // equal as well.
          line += "; the same content as the first";
        }
        sink.write(line + "\n");
      }
      if (json) nearGroupsJson.push_back({{"disks", members}});
    }
    // Disks marked as having too many records are named, so that their absence from the groups
    // isn't taken for a result.
    Json unmatched = Json::array();
    for (const DiskEntry& disk : disks) {
      if (!disk.tooManyRecords) continue;
      if (json) {
        unmatched.push_back(diskEntryJson(disk));
      } else {
        sink.write(diskEntryText(disk) + ": too many records to be matched record by record\n");
      }
    }
    if (!json && groups.empty()) {
      sink.write("no two of the " + std::to_string(disks.size()) + " disks differ in 1 to " +
                 std::to_string(near) + (near == 1 ? " record\n" : " records\n"));
    }
    nearJson = {{"most", near}, {"groups", nearGroupsJson}, {"tooManyRecords", unmatched}};
  }
  if (json) {
    Json document = {{"version", kJsonVersion}, {"diskCount", disks.size()}, {"duplicates", all}};
    // The key is absent, not null, when near groups weren't asked for.
    if (near >= 0) document["near"] = nearJson;
    sink.write(dumped(document) + "\n");
  }
  *error = sink.finish();
  return *error == 0;
}
