/*
 * Serves a caller's bytes as a ByteSource through a bare pointer, so they must outlive the source
 * that memorySource() returns.
 */
#include "d88/byte_source.h"

#include <algorithm>
#include <cstring>

namespace d88 {

namespace {

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size)
      : data(data), size_(static_cast<std::int64_t>(size)) {}

  std::int64_t readAt(std::int64_t offset, char* dest, std::int64_t count) override {
    if (offset < 0 || count < 0) return -1;
    // Of 10 bytes, offset 8 and count 4 give 2; from the end on, 0.
    const std::int64_t got = std::clamp<std::int64_t>(size_ - offset, 0, count);
    // memcpy may not be given a null pointer, even for 0 bytes.
    if (got > 0) std::memcpy(dest, data + offset, static_cast<std::size_t>(got));
    return got;
  }

  std::int64_t size() const override { return size_; }

  const char* memory() const override { return reinterpret_cast<const char*>(data); }

 private:
  const std::uint8_t* data;
  std::int64_t size_;  // bytes at data
};

}  // namespace

std::unique_ptr<ByteSource> memorySource(const std::uint8_t* data, std::size_t size) {
  return std::make_unique<MemorySource>(data, size);
}

}  // namespace d88
