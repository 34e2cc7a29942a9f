// FAT12 file systems built byte by byte for the tests: a 720 KB MSX-DOS
// layout (512-byte sectors, 2 per cluster, 1 reserved, two FATs of 3
// sectors at sectors 1 and 4, a root folder of 112 entries in sectors
// 7..13, cluster 2 at sector 14), as a raw image.

#ifndef TESTS_FAT12_FIXTURE_H_
#define TESTS_FAT12_FIXTURE_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "d88_builder.h"

namespace fat12_fixture {

constexpr std::size_t k720K = 80 * 2 * 9 * 512;
constexpr std::size_t kSector = 512;
constexpr std::size_t kFat1 = 1 * kSector, kFat2 = 4 * kSector, kRoot = 7 * kSector;
constexpr std::size_t kClusterBytes = 2 * kSector;

inline std::size_t clusterOffset(std::uint32_t cluster) {
  return (14 + (cluster - 2) * 2) * kSector;
}

// An empty file system: the boot sector, both FATs starting F9 FF FF, the
// rest zero.
inline Bytes emptyDisk() {
  Bytes image = msxDosImage(k720K, BpbFields{}, 0x00);
  for (const std::size_t fat : {kFat1, kFat2}) {
    image[fat] = 0xF9;
    image[fat + 1] = image[fat + 2] = 0xFF;
  }
  return image;
}

// Sets the 12-bit FAT entry of `cluster` in the FAT at `fat`.
inline void setEntry(Bytes& image, std::size_t fat, std::uint32_t cluster, std::uint32_t value) {
  const std::size_t at = fat + cluster * 3 / 2;
  if (cluster % 2 == 0) {
    image[at] = static_cast<std::uint8_t>(value);
    image[at + 1] = static_cast<std::uint8_t>((image[at + 1] & 0xF0) | (value >> 8));
  } else {
    image[at] = static_cast<std::uint8_t>((image[at] & 0x0F) | (value << 4));
    image[at + 1] = static_cast<std::uint8_t>(value >> 4);
  }
}

// The chain `clusters`, ended, in both FATs.
inline void setChain(Bytes& image, const std::vector<std::uint32_t>& clusters) {
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const std::uint32_t next = i + 1 < clusters.size() ? clusters[i + 1] : 0xFFF;
    for (const std::size_t fat : {kFat1, kFat2}) setEntry(image, fat, clusters[i], next);
  }
}

// Root entry `index`: its 11 name bytes, attributes, first cluster and size.
inline void setEntry(Bytes& image, int index, const std::string& name11, std::uint8_t attributes,
                     std::uint16_t cluster, std::uint32_t size) {
  const std::size_t at = kRoot + 32 * static_cast<std::size_t>(index);
  std::copy(name11.begin(), name11.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  image[at + 0x0B] = attributes;
  putFixed16(image, at + 0x18, (10 << 9) | (3 << 5) | 4);     // 1990-03-04
  putFixed16(image, at + 0x16, (12 << 11) | (34 << 5) | 28);  // 12:34:56
  putFixed16(image, at + 0x1A, cluster);
  putFixed32(image, at + 0x1C, size);
}

}  // namespace fat12_fixture

#endif  // TESTS_FAT12_FIXTURE_H_
