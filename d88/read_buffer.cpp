#include "d88/read_buffer.h"

namespace {

const std::streambuf::pos_type kBadPosition =
    std::streambuf::pos_type(std::streambuf::off_type(-1));

}  // namespace

ReadBuffer::ReadBuffer() : block(kBlockSize) {}

bool ReadBuffer::open(const char* path) {
  close();
  // Unbuffered: this class is the buffer, and a second one would only copy.
  file.pubsetbuf(nullptr, 0);
  if (file.open(path, std::ios::in | std::ios::binary) == nullptr) return false;
  if (file.pubseekpos(0, std::ios::in) == kBadPosition) {
    close();
    return false;
  }
  return true;
}

void ReadBuffer::close() {
  file.close();
  blockStart = fileOffset = searchStart = 0;
  setg(block.data(), block.data(), block.data());
}

bool ReadBuffer::isOpen() const { return file.is_open(); }

void ReadBuffer::discard() {
  blockStart = position();
  setg(block.data(), block.data(), block.data());
}

ReadBuffer::int_type ReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!file.is_open()) return traits_type::eof();
  const std::int64_t wanted = position();
  // A search that runs off the end of the block refills it from where the
  // search began, so that the next search of the same track still finds its
  // first record in the block.
  const bool keepSearchStart = wanted >= searchStart && wanted - searchStart < kBlockSize / 2;
  const std::int64_t start = keepSearchStart ? searchStart : wanted;
  if (start != fileOffset && file.pubseekpos(start, std::ios::in) == kBadPosition) {
    fileOffset = -1;
    return traits_type::eof();
  }
  fileOffset = -1;  // a failed read throws, leaving the file's position unknown
  const std::int64_t got = file.sgetn(block.data(), kBlockSize);
  fileOffset = start + got;
  blockStart = start;
  char* const base = block.data();
  if (got <= wanted - start) {
    // The file ends before `wanted`: hold nothing, stay at `wanted`.
    blockStart = wanted;
    setg(base, base, base);
    return traits_type::eof();
  }
  setg(base, base + (wanted - start), base + got);
  return traits_type::to_int_type(*gptr());
}

ReadBuffer::pos_type ReadBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                         std::ios_base::openmode which) {
  if (!(which & std::ios::in)) return kBadPosition;
  switch (direction) {
    case std::ios::beg:
      return moveTo(offset, true);
    case std::ios::cur:
      return moveTo(position() + offset, false);
    default:
      return kBadPosition;  // the end is never sought
  }
}

ReadBuffer::pos_type ReadBuffer::seekpos(pos_type target, std::ios_base::openmode which) {
  return seekoff(off_type(target), std::ios::beg, which);
}

std::int64_t ReadBuffer::position() const { return blockStart + (gptr() - eback()); }

ReadBuffer::pos_type ReadBuffer::moveTo(std::int64_t target, bool isSearchStart) {
  if (!file.is_open() || target < 0) return kBadPosition;
  if (isSearchStart) searchStart = target;
  char* const base = block.data();
  if (target >= blockStart && target <= blockStart + (egptr() - base)) {
    setg(base, base + (target - blockStart), egptr());
  } else {
    // Nothing is read until the bytes there are asked for.
    blockStart = target;
    setg(base, base, base);
  }
  return pos_type(off_type(target));
}
