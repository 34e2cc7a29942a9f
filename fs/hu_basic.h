// Hu-BASIC, the disk BASIC of Sharp's X1 (CZ-8FB01/02), on disks of
// 256-byte records: 2D (40 cylinders, 16 records a track), 2DD (80
// cylinders, 16) and 2HD (77 cylinders, 26). It counts the records from
// C 0 H 0 R 1 on, over the tracks in order, and groups them 16 to a
// cluster (fs/cluster_chains.h). Record 0 is the boot record; the file
// allocation table lies in record 14 (2D), 14..15 (2DD) or 28..29 (2HD);
// the directory in records 16..31 (2D, 2DD) or 32..47 (2HD), 32-byte
// entries; the first two (three on 2HD) clusters are the system's.
//
// The table holds an entry per cluster: 0x00 free, 0x80 + k the end of a
// chain whose last cluster uses records 0..k, and otherwise the next
// cluster. A table of more than 128 clusters keeps, in each of its
// records, the low seven bits of 128 clusters' entries in bytes 0..127 and
// the bits above them in bytes 128..255.

#ifndef FS_HU_BASIC_H_
#define FS_HU_BASIC_H_

#include <optional>

#include "fs/file_system.h"

// The Hu-BASIC file system of the disk selected in `image`, or none: the
// table's entries of the system clusters must be 0x01 (cluster 0, chained to
// 1) and 0x8F, as Hu-BASIC formats them, and each other entry one a table
// holds.
std::optional<FileSystem> readHuBasic(d88::D88Image& image);

#endif  // FS_HU_BASIC_H_
