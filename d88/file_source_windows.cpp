// The file source on Windows: a C runtime file descriptor in binary mode,
// opened by the path's UTF-16 form.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "d88/byte_source.h"

namespace d88 {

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

// Opens `path`, UTF-8, through the wide-character API, which reaches every
// name the file system holds; the ANSI functions reach only the names that
// the ANSI code page can spell. A path that isn't valid UTF-8 is taken in
// the ANSI code page, as the C runtime takes it.
int openForReading(const char* path) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (units <= 0) return _open(path, _O_RDONLY | _O_BINARY);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), units);
  return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
}

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const char* path, int* error) {
  const int fd = openForReading(path);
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
  } else if ((status.st_mode & _S_IFMT) == _S_IFCHR) {
    // NUL, CON, PRN, AUX, COM1 and the like: a device has no size to read
    // by, though NUL seeks and reads as an empty file.
    kindError = kNotSeekableFile;
  } else if ((status.st_mode & _S_IFMT) != _S_IFREG && _lseeki64(fd, 0, SEEK_SET) != 0) {
    kindError = kNotSeekableFile;  // a pipe
  }
  if (kindError != 0) {
    *error = kindError;
    _close(fd);
    return nullptr;
  }
  *error = 0;
  return std::make_unique<FileSource>(fd);
}

}  // namespace d88
