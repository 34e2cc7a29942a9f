// ReadBuffer is the stream buffer under D88Image: read-only access to a file
// through one block of memory that a seek doesn't throw away.
//
// A sector search goes back to its track's first record for every sector and
// skips forward over the data of the records before it. A seek that lands in
// the block costs no system call, and a read past the block refills it with
// one read of kBlockSize bytes, so a track is read from the kernel once.

#ifndef D88_READ_BUFFER_H_
#define D88_READ_BUFFER_H_

#include <cstdint>
#include <fstream>
#include <streambuf>
#include <vector>

class ReadBuffer : public std::streambuf {
 public:
  // Large enough for the longest track of a 2HD disk (26 sectors of 256 bytes
  // and their headers, or 8 of 1,024) with room to spare, so that a refill
  // that starts at a track's first record holds the whole track.
  static constexpr int kBlockSize = 32 * 1024;

  ReadBuffer();

  // Opens the file at `path` for binary reading, positioned at its start.
  // Returns false, with no file open, when it can't be opened or positioned
  // (a pipe or a socket).
  bool open(const char* path);
  void close();
  bool isOpen() const;
  // Forgets the block, so that the next read comes from the file itself.
  void discard();

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  std::int64_t position() const;
  // Moves to `target`; a search start is where a later refill begins.
  pos_type moveTo(std::int64_t target, bool isSearchStart);

  std::filebuf file;  // unbuffered: each refill is one read
  std::vector<char> block;
  std::int64_t blockStart = 0;   // file offset of block[0]
  std::int64_t fileOffset = 0;   // where `file` stands (-1: unknown), to skip needless seeks
  std::int64_t searchStart = 0;  // target of the latest absolute seek
};

#endif  // D88_READ_BUFFER_H_
