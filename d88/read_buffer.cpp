#include "d88/read_buffer.h"

#include <algorithm>
#include <cerrno>
#include <ios>

namespace d88 {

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

const char* ReadBuffer::memory() const { return source != nullptr ? source->memory() : nullptr; }

ReadBuffer::int_type ReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (source == nullptr) return traits_type::eof();
  const std::int64_t wanted = position();
  if (const char* memory = source->memory()) {
    // Memory is read in place: the whole of it is the block. Nothing is ever
    // written through the pointers (there is no putback).
    if (wanted >= sourceSize) {
      blockStart = wanted;
      setg(block.data(), block.data(), block.data());
      return traits_type::eof();
    }
    char* const base = const_cast<char*>(memory);
    blockStart = 0;
    setg(base, base + wanted, base + sourceSize);
    return traits_type::to_int_type(*gptr());
  }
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

std::streamsize ReadBuffer::xsgetn(char* dest, std::streamsize count) {
  const std::streamsize held = std::min<std::streamsize>(count, egptr() - gptr());
  std::copy_n(gptr(), held, dest);
  gbump(static_cast<int>(held));
  if (held == count || source == nullptr || count - held < kBlockSize) {
    return held + std::streambuf::xsgetn(dest + held, count - held);
  }
  const std::int64_t start = position();
  errno = 0;
  std::int64_t got = source->readAt(start, dest + held, count - held);
  if (got < 0) {
    failed = true;
    error = errno;
    got = 0;
  }
  // The block is left empty at the new position.
  blockStart = start + got;
  setg(block.data(), block.data(), block.data());
  return held + got;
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
  char* const base = eback();  // the block, or the memory read in place
  if (target >= blockStart && target <= blockStart + (egptr() - base)) {
    setg(base, base + (target - blockStart), egptr());
  } else {
    // Nothing is read until the bytes there are asked for.
    blockStart = target;
    setg(block.data(), block.data(), block.data());
  }
  return pos_type(off_type(target));
}

}  // namespace d88
