// ByteSource is where ReadBuffer gets its bytes: a file opened by path, or a
// block of memory that the caller owns (for the fuzzer and for tests that are
// about the format rather than about files).
//
// Opening a file checks what the path names before anything is read: only a
// regular file or a block device (read with its real size) is accepted. A
// character device (a terminal, /dev/null, /dev/zero), a FIFO or a socket is
// refused at once, without waiting for a writer, and so is a directory.

#ifndef D88_BYTE_SOURCE_H_
#define D88_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace d88 {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `count` bytes from `offset` into `dest`. Returns the number of
  // bytes read, fewer only at the end of the source; -1 when the read failed.
  virtual std::int64_t readAt(std::int64_t offset, char* dest, std::int64_t count) = 0;

  // The number of bytes the source holds, as far as it knows; 0 for a device
  // that doesn't say.
  virtual std::int64_t size() const = 0;

  // The source's bytes, when it is a block of memory that can be read in
  // place (size() of them); nullptr for a file.
  virtual const char* memory() const { return nullptr; }
};

// The reason an open failed when the path names something that exists but is
// no file with a size that can be positioned: a character device, a FIFO, a
// socket.
constexpr int kNotSeekableFile = -1;

// Opens the file at `path` for reading; on Windows `path` is UTF-8 (a path
// that isn't valid UTF-8 is taken in the ANSI code page). Returns nullptr when it can't be
// opened and sets `*error` to the system's errno, to EISDIR for a directory,
// or to kNotSeekableFile. Implemented once per platform.
std::unique_ptr<ByteSource> openFileSource(const char* path, int* error);

// Serves the `size` bytes at `data`, which must outlive the source.
std::unique_ptr<ByteSource> memorySource(const std::uint8_t* data, std::size_t size);

}  // namespace d88

#endif  // D88_BYTE_SOURCE_H_
