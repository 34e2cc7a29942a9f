// d88cut given an archive or a compressed file in place of an image: the
// disk images among its members are looked at in archive order, as the disks
// of one file are, and each system disk found is cut, so that with more
// than one the last one's data wins.

#ifndef TOOL_ARCHIVE_CUT_H_
#define TOOL_ARCHIVE_CUT_H_

#include "d88/d88_image.h"
#include "d88/file_signature.h"

// What the file open in `image` looks like by its first bytes when it is an
// archive or a compressed file; nullptr when it is neither.
const FileSignature* archiveSignature(D88Image& image);

// Cuts the system disks of the archive at imagePath, which looks like
// `signature`. Prints "MEMBER in ARCHIVE:" before each recognition line,
// "skipped: MEMBER (not a disk image)" for each other member, and on
// standard error where the archive is damaged, a member is too large to
// read, no system disk was found, or this build reads no archives. Leaves
// no image open. Returns the exit status: 1 when the archive couldn't be
// read whole, a member was too large or a cut was incomplete; 0 otherwise.
int cutArchive(const FileSignature& signature);

#endif  // TOOL_ARCHIVE_CUT_H_
