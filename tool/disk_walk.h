// d88cut's walk over the disks of the image open in diskImage: each disk in
// chain order, recognised by its boot sector and cut when it is the system
// disk.

#ifndef TOOL_DISK_WALK_H_
#define TOOL_DISK_WALK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/image_file_check.h"

struct WalkOutcome {
  bool anyRecognised = false;  // some disk was the system disk
  bool allCut = true;          // every output of every system disk was cut completely
};

// Looks at every disk of diskImage and cuts each system disk, adding to
// `*outcome`. Before each recognition line it prints `heading` on a line of
// its own, when one is given.
void cutSystemDisks(const char* heading, WalkOutcome* outcome);

// Judges the image open in diskImage (d88/image_file_check.h) into
// `*check`. A raw sector image is then read as the D88 disk that holds its
// sectors: diskImage is opened on that disk, kept in `*storage`, and a line
// says that `shown` was read as a raw image. Returns false, with a warning,
// when a raw image can't be read in full: then nothing is to be cut.
bool readRawImageAsDisk(const std::string& shown, std::vector<std::uint8_t>* storage,
                        d88::ImageFileCheck* check);

#endif  // TOOL_DISK_WALK_H_
