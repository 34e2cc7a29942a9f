// What the dat files given know an image, a disk of it or its content as:
// the entries whose file matches the image's bytes (`file`), the bytes of
// one disk of a chain (`disk`: as a software list holds each disk split
// out), or whose content fingerprint is the disk's (`content`).
//
// A rom matches bytes when its size (where the dat gives one) is theirs and
// the strongest hash it gives (SHA-1, else MD5, else CRC-32) is theirs; a
// rom that gives no hash matches nothing. The bytes are hashed only where a
// rom of their size is known, and only with the hashes such roms are known
// by, so an image no dat lists costs no more than its size, and one that a
// dat of SHA-1s lists one SHA-1.

#ifndef INSPECT_IDENTIFY_H_
#define INSPECT_IDENTIFY_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "d88/d88_image.h"
#include "inspect/dat_file.h"

// One entry of a dat that an image or a disk matches.
struct KnownAs {
  std::string dat;  // the dat's path, as it was named
  std::string name;
  std::string description;
  std::string match;  // "file", "disk" or "content"
};

class DatIndex {
 public:
  explicit DatIndex(std::vector<DatFile> dats);

  // The entries whose roms match the `size` bytes of `image` from
  // `offset`, each once, called `match`.
  std::vector<KnownAs> knownBytes(d88::D88Image& image, std::int64_t offset, std::int64_t size,
                                  const char* match) const;
  // The entries that carry the content fingerprint `contentSha256`.
  std::vector<KnownAs> knownContent(const std::string& contentSha256) const;

  const std::vector<DatFile>& files() const { return dats; }

 private:
  struct Place {
    std::size_t dat, entry, rom;
  };
  enum HashKind { kCrc32, kMd5, kSha1, kHashKinds };
  KnownAs knownAs(const Place& place, const char* match) const;
  const DatRom& romAt(const Place& place) const;
  std::vector<DatFile> dats;
  // The strongest hashes the roms of each size give (a bit per HashKind),
  // and those of the roms that give no size.
  std::unordered_map<std::int64_t, unsigned> kindsBySize;
  unsigned unsizedKinds = 0;
  // Each rom under the strongest hash it gives: SHA-1, else MD5, else
  // CRC-32.
  std::unordered_multimap<std::string, Place> byHash[kHashKinds];
  std::unordered_multimap<std::string, Place> byContent;  // rom unused
};

#endif  // INSPECT_IDENTIFY_H_
