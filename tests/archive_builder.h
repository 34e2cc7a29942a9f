// Builds archives and compressed files for the tests: ZIP, 7-Zip, tar and
// the compressed files with the tools that write them (bsdtar, 7z, gzip, xz,
// bzip2), run as processes; LHA archives byte by byte, since no tool on the
// machine writes them.

#ifndef TESTS_ARCHIVE_BUILDER_H_
#define TESTS_ARCHIVE_BUILDER_H_

#include <string>
#include <vector>

#include "d88_builder.h"
#include "lha_archive.h"

enum class ArchiveKind { kZipStored, kZipDeflated, kSevenZip, kLha, kTar, kGzip, kXz, kBzip2 };

// The kind's name and the file-name suffix its files have (".zip", ".gz").
const char* archiveKindName(ArchiveKind kind);
const char* archiveSuffix(ArchiveKind kind);
// Whether the kind compresses a single file rather than holding members.
bool compressesOneFile(ArchiveKind kind);

// The archive holding `files` in order, each under its name (a name that
// ends in "/" is a folder, for ZIP and tar); a compressed kind takes exactly
// one file. Fails the test and returns nothing when the
// tool fails.
Bytes buildArchive(ArchiveKind kind, const std::vector<ArchiveFile>& files);

#endif  // TESTS_ARCHIVE_BUILDER_H_
