// What tells d88info that an image file changed while it was read: its
// size and modification time, taken by its UTF-8 name before the file is
// opened and again once its disks are listed.

#ifndef INFO_FILE_STAMP_H_
#define INFO_FILE_STAMP_H_

#include <cstdint>
#include <filesystem>

struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified{};
  bool known = false;  // false when the file's size or time can't be had
  bool operator==(const FileStamp& other) const {
    return known == other.known && size == other.size && modified == other.modified;
  }
};

// The stamp of the file at `path`, UTF-8 on every platform (on Windows too,
// where a name may lie outside the ANSI code page); not known when the file
// can't be reached.
FileStamp fileStamp(const char* path);

#endif  // INFO_FILE_STAMP_H_
