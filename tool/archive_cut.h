// d88cut given an archive or a compressed file in place of an image: the
// disk images among its members are looked at in archive order, as the disks
// of one file are, and each system disk found is cut, so that with more
// than one the last one's data wins.

#ifndef TOOL_ARCHIVE_CUT_H_
#define TOOL_ARCHIVE_CUT_H_

#include "archive/image_archive.h"

// Cuts the system disks of the archive at imagePath, which looks like
// `signature` and whose bytes, walked as a D88 file, held none, reading it
// through `library`, which must be loaded. Prints "MEMBER in ARCHIVE:" before each recognition
// line, "skipped: MEMBER (not a disk image)" for each other member, and on
// standard error where the archive is damaged, a member is too large to
// read, or no system disk was found. Leaves no image open. Returns the exit
// status: 1 when the archive couldn't be read whole, a member was too large
// or a cut was incomplete; 0 otherwise.
int cutArchive(const ArchiveLibrary& library, const d88::FileSignature& signature);

#endif  // TOOL_ARCHIVE_CUT_H_
