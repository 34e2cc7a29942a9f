// ReadBuffer is the stream buffer under D88Image: read-only access to a byte
// source (a file, or memory) through one block of memory that a seek doesn't
// throw away.
//
// A sector search goes back to its track's first record for every sector and
// skips forward over the data of the records before it. A seek that lands in
// the block costs nothing, and a read past the block refills it with one read
// of kBlockSize bytes at an offset, so a track is read from the file once.

#ifndef D88_READ_BUFFER_H_
#define D88_READ_BUFFER_H_

#include <cstdint>
#include <memory>
#include <streambuf>
#include <vector>

#include "d88/byte_source.h"

namespace d88 {

class ReadBuffer : public std::streambuf {
 public:
  // Large enough for the longest track of a 2HD disk (26 sectors of 256 bytes
  // and their headers, or 8 of 1,024) with room to spare, so that a refill
  // that starts at a track's first record holds the whole track.
  static constexpr int kBlockSize = 32 * 1024;

  ReadBuffer();

  // Opens the file at `path` for reading, positioned at its start. Returns
  // false, with nothing open, when it can't be opened or isn't a file that
  // can be positioned (see openFileSource()); openError() then says why.
  bool open(const char* path);
  // Reads from `source` instead, positioned at its start.
  void open(std::unique_ptr<ByteSource> source);
  // Closes the source; openError() keeps its value.
  void close();
  bool isOpen() const;
  // Forgets the block, so that the next read comes from the source itself.
  void discard();
  // Whether a read from the source failed (rather than met its end) since
  // it was opened.
  bool readFailed() const;
  // Why the last open(path) failed: an errno value or kNotSeekableFile; the
  // errno of a failed read once readFailed(); 0 after a successful open.
  int openError() const;
  // The offset of the next byte to be read, and the source's size as of the
  // open or the last discard() (0 when nothing is open).
  std::int64_t offset() const;
  std::int64_t size() const;
  // The source's bytes when it is memory read in place, else nullptr.
  const char* memory() const;

 protected:
  int_type underflow() override;
  // Reads of a block or more beyond what the block holds go straight from
  // the source to the caller, in one read.
  std::streamsize xsgetn(char* dest, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  std::int64_t position() const;
  // Moves to `target`; a search start is where a later refill begins.
  pos_type moveTo(std::int64_t target, bool isSearchStart);

  std::unique_ptr<ByteSource> source;
  std::vector<char> block;
  std::int64_t blockStart = 0;   // file offset of block[0]
  std::int64_t searchStart = 0;  // target of the latest absolute seek
  std::int64_t sourceSize = 0;
  int error = 0;
  bool failed = false;
};

}  // namespace d88

#endif  // D88_READ_BUFFER_H_
