// The file source on POSIX systems: one file descriptor, read with pread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "d88/byte_source.h"

namespace d88 {

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd(fd) {}
  ~FileSource() override { ::close(fd); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::int64_t readAt(std::int64_t offset, char* dest, std::int64_t count) override {
    std::int64_t total = 0;
    while (total < count) {
      const ssize_t got = ::pread(fd, dest + total, static_cast<std::size_t>(count - total),
                                  static_cast<off_t>(offset + total));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      total += got;
    }
    return total;
  }

  std::int64_t size() const override {
    struct stat status;
    if (::fstat(fd, &status) != 0) return 0;
    if (!S_ISBLK(status.st_mode)) return static_cast<std::int64_t>(status.st_size);
    // A block device's st_size is 0; its end is where it says it is. Every
    // read names its offset, so moving the file position costs nothing.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    return end > 0 ? static_cast<std::int64_t>(end) : 0;
  }

 private:
  int fd;
};

// Whether the open file is one with a size that can be read at any offset:
// a regular file or a block device. A character device has no size to go by
// (/dev/zero never ends, a terminal waits), and FIFOs and sockets can't be
// positioned.
int checkKind(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return errno;
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return 0;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  return kNotSeekableFile;
}

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const char* path, int* error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  const int kindError = checkKind(fd);
  const int flags = ::fcntl(fd, F_GETFL);
  if (kindError != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *error = kindError != 0 ? kindError : errno;
    ::close(fd);
    return nullptr;
  }
  *error = 0;
  return std::make_unique<FileSource>(fd);
}

}  // namespace d88
