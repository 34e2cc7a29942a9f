// LHA archives built byte by byte, for the tests and the fuzz corpus: no
// tool on the machine writes them.

#ifndef TESTS_LHA_ARCHIVE_H_
#define TESTS_LHA_ARCHIVE_H_

#include <string>
#include <vector>

#include "d88_builder.h"

// A file to put in an archive: its name there and its bytes.
struct ArchiveFile {
  std::string name;
  Bytes bytes;
};

// An LHA archive of `files` stored uncompressed (method -lh0-), with level 0
// headers.
Bytes storedLhaArchive(const std::vector<ArchiveFile>& files);

#endif  // TESTS_LHA_ARCHIVE_H_
