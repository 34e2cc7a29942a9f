// Recognising the game's system disk by the label in its boot sector.

#ifndef PLAN_SYSTEM_DISK_H_
#define PLAN_SYSTEM_DISK_H_

#include <cstdint>

#include "d88/d88_image.h"

constexpr int kSystemDiskLabelSize = 17;
// "Ultima IV    Sys ", stored at bytes 1..17 of the system disk's boot
// sector; the terminating zero isn't compared.
extern const char systemDiskLabel[kSystemDiskLabelSize + 1];

// The boot sector: track index 0, C 0, H 0, R 1, N 1; up to this many bytes
// of it are read.
constexpr int kBootSectorBytes = 256;

// Reads the boot sector of the disk selected in `image` into `buffer`, which
// must hold kBootSectorBytes, and returns true when it was read at least up
// to byte 17 and bytes 1..17 equal the label. A disk without a boot sector,
// or with a shorter one, is never recognised.
bool isSystemDisk(d88::D88Image& image, std::uint8_t* buffer);

#endif  // PLAN_SYSTEM_DISK_H_
