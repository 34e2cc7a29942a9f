// FAT12, as MS-DOS, MSX-DOS, PC-98's MS-DOS, FM Towns and Human68k write it
// on floppy disks: a boot sector with a BIOS parameter block (track 0, C 0
// H 0 R 1), one or two copies of the file allocation table, the root
// folder's 32-byte entries, then the data area in clusters of sectors. The
// disks of MS-DOS 1 and the PC-98's and PC-88VA's 2HD disks have no
// parameter block: the FAT's first byte, the media byte, says which of a
// few layouts they have.

#ifndef FS_FAT12_H_
#define FS_FAT12_H_

#include <optional>

#include "fs/file_system.h"

// The FAT12 file system of the disk selected in `image`, or none: the boot
// sector must hold a parameter block (d88/raw_image.h), or else both copies
// of the FAT be there and alike, with a media byte of a layout known for
// the sectors' size; the sectors must be the block's size, the first FAT
// start with the media byte and 0xFF 0xFF, and the clusters be fewer than
// 4,085 (more make a FAT16).
std::optional<FileSystem> readFat12(d88::D88Image& image);

#endif  // FS_FAT12_H_
