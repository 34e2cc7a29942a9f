#include "d88/read_buffer.h"

#include <cerrno>
#include <ios>

namespace {

const std::streambuf::pos_type kBadPosition =
    std::streambuf::pos_type(std::streambuf::off_type(-1));

}  // namespace

ReadBuffer::ReadBuffer() : block(kBlockSize) {}

bool ReadBuffer::open(const char* path) {
  close();
  int openFailure = 0;
  std::unique_ptr<ByteSource> file = openFileSource(path, &openFailure);
  if (file == nullptr) {
    error = openFailure;
    return false;
  }
  open(std::move(file));
  return true;
}

void ReadBuffer::open(std::unique_ptr<ByteSource> newSource) {
  close();
  source = std::move(newSource);
  sourceSize = source->size();
  error = 0;
}

void ReadBuffer::close() {
  source.reset();
  blockStart = searchStart = sourceSize = 0;
  failed = false;
  setg(block.data(), block.data(), block.data());
}

bool ReadBuffer::isOpen() const { return source != nullptr; }

void ReadBuffer::discard() {
  if (source != nullptr) sourceSize = source->size();
  blockStart = position();
  setg(block.data(), block.data(), block.data());
}

bool ReadBuffer::readFailed() const { return failed; }

int ReadBuffer::openError() const { return error; }

std::int64_t ReadBuffer::offset() const { return position(); }

std::int64_t ReadBuffer::size() const { return sourceSize; }

ReadBuffer::int_type ReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (source == nullptr) return traits_type::eof();
  const std::int64_t wanted = position();
  // A search that runs off the end of the block refills it from where the
  // search began, so that the next search of the same track still finds its
  // first record in the block.
  const bool keepSearchStart = wanted >= searchStart && wanted - searchStart < kBlockSize / 2;
  const std::int64_t start = keepSearchStart ? searchStart : wanted;
  errno = 0;
  std::int64_t got = source->readAt(start, block.data(), kBlockSize);
  if (got < 0) {
    failed = true;
    error = errno;
    got = 0;
  }
  blockStart = start;
  char* const base = block.data();
  if (got <= wanted - start) {
    // The source ends before `wanted`: hold nothing, stay at `wanted`.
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
  if (source == nullptr || target < 0) return kBadPosition;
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
