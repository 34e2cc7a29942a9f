/*
 * Matches a disk's bytes or its content fingerprint against the entries of loaded dats. The
 * constructor files each usable rom under one hash and notes, per size, which kinds of hash were
 * used. knownBytes() reads those notes to compute just the hashes that could match, while
 * knownContent() looks up a fingerprint already made. Both sort their hits into dat order and then
 * drop repeated names, so the first entry of a name is the one reported.
 */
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
        // A rom is filed under its strongest hash alone. One of 1000 bytes with a CRC-32 and a
        // SHA-1 sets the SHA-1 bit for size 1000, and its CRC-32 is never compared.
        const int strongest = !rom.sha1.empty() ? kSha1 : !rom.md5.empty() ? kMd5 : kCrc32;
        // Indexed by the same constants as `digestKinds` in knownBytes(); the two orders must
        // agree.
        const std::string* hashes[kHashKinds] = {&rom.crc32, &rom.md5, &rom.sha1};
        (rom.size ? kindsBySize[*rom.size] : unsizedKinds) |= 1u << strongest;
        byHash[strongest].emplace(*hashes[strongest], Place{d, e, r});
      }
      for (const std::string& content : entries[e].contentSha256) {
        // The rom index 0 is a filler, since an entry may list no roms; such a place must not go
        // to romAt().
        byContent.emplace(content, Place{d, e, 0});
      }
    }
  }
}

const DatRom& DatIndex::romAt(const Place& place) const {
  return dats[place.dat].entries[place.entry].roms[place.rom];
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
  const auto sized = kindsBySize.find(size);
  const unsigned kinds = unsizedKinds | (sized != kindsBySize.end() ? sized->second : 0);
  // No rom could match this size, so the bytes are not read at all.
  if (kinds == 0) return {};
  const DigestKind digestKinds[kHashKinds] = {DigestKind::kCrc32, DigestKind::kMd5,
                                              DigestKind::kSha1};
  std::vector<DigestKind> wanted;
  for (int kind = 0; kind < kHashKinds; ++kind) {
    if (kinds & 1u << kind) wanted.push_back(digestKinds[kind]);
  }
  Digest digest(wanted);
  addStoredBytes(digest, image, offset, size);
  std::string ours[kHashKinds];
  for (int kind = 0; kind < kHashKinds; ++kind) {
    if (kinds & 1u << kind) ours[kind] = digest.hex(digestKinds[kind]);
  }
  // The roms filed under one of the bytes' hashes and of their size, in the
  // order of the dats and entries.
  std::vector<Place> candidates;
  for (int kind = 0; kind < kHashKinds; ++kind) {
    if (ours[kind].empty()) continue;
    const auto [first, last] = byHash[kind].equal_range(ours[kind]);
    for (auto it = first; it != last; ++it) {
      const DatRom& rom = romAt(it->second);
      // The lookup went by hash alone, so a rom that states another size is dropped here.
      if (!rom.size || *rom.size == size) candidates.push_back(it->second);
    }
  }
  // Hits were gathered kind by kind; sorting restores dat order before addOnce() keeps the first
  // of each name.
  std::sort(candidates.begin(), candidates.end(), [](const Place& a, const Place& b) {
    return std::tie(a.dat, a.entry, a.rom) < std::tie(b.dat, b.entry, b.rom);
  });
  std::vector<KnownAs> known;
  for (const Place& place : candidates) addOnce(&known, knownAs(place, match));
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
