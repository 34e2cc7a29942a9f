// N88-BASIC, the disk BASIC of NEC's PC-8801, on 2D and 2DD disks of 16
// records of 256 bytes a track. Its system track holds the directory's
// 16-byte entries in records 1..12, the ID record in 13 and three copies of
// the file allocation table in 14..16, a byte per cluster
// (fs/byte_fat.h), cluster 0 at C 0 H 0. On a 2D disk (40 cylinders) the
// system track is C 18 H 1 and a cluster half a track; on a 2DD disk (80
// cylinders) C 40 H 0 and a cluster a whole track.

#ifndef FS_N88_BASIC_H_
#define FS_N88_BASIC_H_

#include <optional>

#include "fs/file_system.h"

// The N88-BASIC file system of the disk selected in `image`, or none: the
// first copy of the table must be there, each of its entries one a table
// holds, and the clusters of the system track kept for the system (0xFE).
std::optional<FileSystem> readN88Basic(d88::D88Image& image);

#endif  // FS_N88_BASIC_H_
