// The file systems of the disks: what files a disk's directory lists, the
// sectors each one owns, and what damage keeps a file from being read
// whole. Read only, through the D88 reader's sector search, so that a file
// is read from exactly the sectors d88cut would read. One reader per file
// system (fat12.cpp, ...) behind the one function below; a disk whose file
// system can't be told with confidence has none.

#ifndef FS_FILE_SYSTEM_H_
#define FS_FILE_SYSTEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"

// A run of sectors of one track that a file owns, in the file's order:
// records R, R + 1, ... R + count - 1 of cylinder C, head H.
struct SectorRun {
  int track = 0, c = 0, h = 0, r = 0, count = 0;
};

// Adds `next`, records of one track, to the end of `runs`: to the last run
// when it goes on from it (same track, the next record), else as a run of
// its own.
void appendRun(std::vector<SectorRun>* runs, const SectorRun& next);

struct DiskFile {
  // The name as the directory stores it: 8 bytes of name, 3 of extension,
  // each padded with spaces, behind the folders that hold it ("GAMES\\").
  std::string nameBytes;
  // The name to show, as bytes of the disk's character set: "GAMES/RUN.BAS",
  // the padding dropped.
  std::string shownBytes;
  // In the file system's words: FAT12's letters ("r" read-only, "h" hidden,
  // "s" system, "a" archive, "d" folder), the BASICs' types and flags
  // ("machine write-protected").
  std::string attributes;
  bool folder = false;  // a folder, whose files follow it (its bytes are not a file's)
  std::int64_t size = 0;
  std::string modified;  // "1990-01-02 12:34:56" ("1990-01-02 12:34" without seconds), or empty
  // Where a machine-code file is loaded and run from, where the format
  // stores them (Hu-BASIC).
  std::optional<int> loadAddress, runAddress;
  std::vector<SectorRun> sectors;  // in the file's order
  // Sentences about damage to this file: "its cluster chain loops at cluster
  // 12". Its bytes are still read as far as they are there.
  std::vector<std::string> damage;
};

struct FileSystem {
  std::string kind;        // "FAT12"
  std::string labelBytes;  // the volume label, padding dropped; empty where there is none
  int sectorBytes = 0;     // of every sector it uses
  std::int64_t freeBytes = 0;
  int clusterBytes = 0;
  std::vector<DiskFile> files;  // in directory order, a folder's files after it
  // What the file system keeps for itself: FAT12\'s boot sector, FATs and
  // root folder.
  std::vector<SectorRun> systemSectors;
  std::vector<std::string> damage;  // about the file system as a whole
};

// The file system of the disk selected in `image`, or none.
std::optional<FileSystem> readFileSystem(d88::D88Image& image);

// The bytes of `file` of `fileSystem` on the disk selected in `image`: its
// sectors in order, up to `file.size` bytes; a sector that is missing or
// short gives zeros for the bytes it doesn't hold. `*missing` counts those
// and the bytes of a size that its sectors can't hold, which are not read
// (so that a size field can't make the reading large).
std::vector<std::uint8_t> readFileBytes(d88::D88Image& image, const FileSystem& fileSystem,
                                        const DiskFile& file, std::int64_t* missing);

#endif  // FS_FILE_SYSTEM_H_
