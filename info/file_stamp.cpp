/*
 * Takes a file's size, then its last write time; if the size can't be read, a default stamp is
 * returned at once.
 */
#include "info/file_stamp.h"

#include <system_error>

FileStamp fileStamp(const char* path) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::u8path(path);
  FileStamp stamp;
  stamp.size = std::filesystem::file_size(file, error);
  if (error) return FileStamp{};
  stamp.modified = std::filesystem::last_write_time(file, error);
  stamp.known = !error;
  return stamp;
}
