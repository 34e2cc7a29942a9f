// F-BASIC, the disk BASIC of Fujitsu's FM-7 and FM-77, on a 2D disk: the
// file allocation table in C 1 H 0 R 1, a byte per cluster from byte 5 on
// (fs/byte_fat.h), cluster 0 at C 2 H 0, and the directory's 32-byte
// entries from C 1 H 0 R 4 to C 1 H 1 R 16.

#ifndef FS_F_BASIC_H_
#define FS_F_BASIC_H_

#include <optional>

#include "fs/file_system.h"

// The F-BASIC file system of the disk selected in `image`, or none: the
// table's record must start 0x00 0xFF 0xFF 0xFF 0xFF, as F-BASIC formats
// it, and each of its 152 entries be one a table holds.
std::optional<FileSystem> readFBasic(d88::D88Image& image);

#endif  // FS_F_BASIC_H_
