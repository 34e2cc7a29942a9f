// The files of a disk's file system as d88info shows them: the file system's
// listing (fs/file_system.h) with a SHA-1 of each file's bytes and how many
// of them its sectors don't hold.

#ifndef INSPECT_DISK_FILES_H_
#define INSPECT_DISK_FILES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fs/file_system.h"

struct FileFacts {
  std::string sha1;  // of the file's bytes, zeros for those missing; empty where not asked for
  std::int64_t missingBytes = 0;  // bytes that missing or short sectors don't hold
};

struct DiskFiles {
  FileSystem fileSystem;
  std::vector<FileFacts> facts;  // one for each of fileSystem.files, in its order
};

// Whether inspectFiles() reads each file for its SHA-1 and missing bytes,
// or leaves the facts empty (for a caller that reads the files itself).
enum class FileReading { kHashed, kListedOnly };

// The files of the disk selected in `image`; null when no file system is
// recognised on it.
std::shared_ptr<const DiskFiles> inspectFiles(d88::D88Image& image,
                                              FileReading reading = FileReading::kHashed);

// A name of the disk's character set in the words of a finding or a map's
// legend: printable ASCII as it is, every other byte as \xNN.
std::string nameInWords(const std::string& bytes);

struct DiskReport;

// Adds to `disk`'s findings the finding file-system-damaged when its file
// system (disk->files) or a file of it is damaged.
void addFileSystemFinding(DiskReport* disk);

#endif  // INSPECT_DISK_FILES_H_
