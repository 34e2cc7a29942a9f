// The file source on Windows: a C runtime file descriptor in binary mode.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "d88/byte_source.h"

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd(fd) {}
  ~FileSource() override { _close(fd); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::int64_t readAt(std::int64_t offset, char* dest, std::int64_t count) override {
    if (_lseeki64(fd, offset, SEEK_SET) != offset) return -1;
    std::int64_t total = 0;
    while (total < count) {
      const std::int64_t chunk = count - total < INT_MAX ? count - total : INT_MAX;
      const int got = _read(fd, dest + total, static_cast<unsigned>(chunk));
      if (got < 0) return -1;
      if (got == 0) break;
      total += got;
    }
    return total;
  }

  std::int64_t size() const override {
    struct _stat64 status;
    return _fstat64(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : 0;
  }

 private:
  int fd;
};

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const char* path, int* error) {
  const int fd = _open(path, _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct _stat64 status;
  int kindError = 0;
  if (_fstat64(fd, &status) != 0) {
    kindError = errno;
  } else if ((status.st_mode & _S_IFMT) == _S_IFDIR) {
    kindError = EISDIR;
  } else if ((status.st_mode & _S_IFMT) != _S_IFREG && _lseeki64(fd, 0, SEEK_SET) != 0) {
    kindError = kNotSeekableFile;  // a pipe or a console
  }
  if (kindError != 0) {
    *error = kindError;
    _close(fd);
    return nullptr;
  }
  *error = 0;
  return std::make_unique<FileSource>(fd);
}
