#include "inspect/identify.h"

#include <algorithm>
#include <tuple>

#include "inspect/digest.h"
#include "inspect/fingerprint.h"

DatIndex::DatIndex(std::vector<DatFile> given) : dats(std::move(given)) {
  for (std::size_t d = 0; d < dats.size(); ++d) {
    const std::vector<DatEntry>& entries = dats[d].entries;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      for (std::size_t r = 0; r < entries[e].roms.size(); ++r) {
        const DatRom& rom = entries[e].roms[r];
        if (rom.malformed || (rom.crc32.empty() && rom.md5.empty() && rom.sha1.empty())) continue;
        if (rom.size) {
          bySize.emplace(*rom.size, Place{d, e, r});
        } else {
          unsized.push_back({d, e, r});
        }
      }
      for (const std::string& content : entries[e].contentSha256) {
        byContent.emplace(content, Place{d, e, 0});
      }
    }
  }
}

KnownAs DatIndex::knownAs(const Place& place, const char* match) const {
  const DatEntry& entry = dats[place.dat].entries[place.entry];
  return {dats[place.dat].path, entry.name, entry.description, match};
}

namespace {

// Adds `known` unless an entry of the same dat and name is there.
void addOnce(std::vector<KnownAs>* all, KnownAs known) {
  const bool there = std::any_of(all->begin(), all->end(), [&](const KnownAs& other) {
    return other.dat == known.dat && other.name == known.name;
  });
  if (!there) all->push_back(std::move(known));
}

}  // namespace

std::vector<KnownAs> DatIndex::knownBytes(d88::D88Image& image, std::int64_t offset,
                                          std::int64_t size, const char* match) const {
  std::vector<const Place*> candidates;
  const auto [first, last] = bySize.equal_range(size);
  for (auto it = first; it != last; ++it) candidates.push_back(&it->second);
  for (const Place& place : unsized) candidates.push_back(&place);
  if (candidates.empty()) return {};
  // In the order of the dats and their entries.
  std::sort(candidates.begin(), candidates.end(), [](const Place* a, const Place* b) {
    return std::tie(a->dat, a->entry, a->rom) < std::tie(b->dat, b->entry, b->rom);
  });
  const auto romAt = [this](const Place& place) -> const DatRom& {
    return dats[place.dat].entries[place.entry].roms[place.rom];
  };
  bool crc32 = false, md5 = false, sha1 = false;
  for (const Place* place : candidates) {
    const DatRom& rom = romAt(*place);
    crc32 |= !rom.crc32.empty();
    md5 |= !rom.md5.empty();
    sha1 |= !rom.sha1.empty();
  }
  std::vector<DigestKind> kinds;
  if (crc32) kinds.push_back(DigestKind::kCrc32);
  if (md5) kinds.push_back(DigestKind::kMd5);
  if (sha1) kinds.push_back(DigestKind::kSha1);
  Digest digest(kinds);
  addStoredBytes(digest, image, offset, size);
  const std::string ours[] = {crc32 ? digest.hex(DigestKind::kCrc32) : "",
                              md5 ? digest.hex(DigestKind::kMd5) : "",
                              sha1 ? digest.hex(DigestKind::kSha1) : ""};
  std::vector<KnownAs> known;
  for (const Place* place : candidates) {
    const DatRom& rom = romAt(*place);
    const std::string* theirs[] = {&rom.crc32, &rom.md5, &rom.sha1};
    bool matches = true;
    for (int i = 0; i < 3; ++i) matches &= theirs[i]->empty() || *theirs[i] == ours[i];
    if (matches) addOnce(&known, knownAs(*place, match));
  }
  return known;
}

std::vector<KnownAs> DatIndex::knownContent(const std::string& contentSha256) const {
  std::vector<KnownAs> known;
  if (contentSha256.empty()) return known;
  const auto [first, last] = byContent.equal_range(contentSha256);
  std::vector<Place> places;
  for (auto it = first; it != last; ++it) places.push_back(it->second);
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return std::tie(a.dat, a.entry) < std::tie(b.dat, b.entry);
  });
  for (const Place& place : places) addOnce(&known, knownAs(place, "content"));
  return known;
}
