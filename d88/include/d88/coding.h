// Little-endian integers of the D88 format, assembled from their bytes and
// taken apart into them so that the host's byte order doesn't matter. The
// one decoder and encoder of the project.

#ifndef D88_CODING_H_
#define D88_CODING_H_

#include <cstdint>

namespace d88 {

inline std::uint32_t decodeFixed16(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8;
}

inline std::uint32_t decodeFixed32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

inline void encodeFixed16(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void encodeFixed32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace d88

#endif  // D88_CODING_H_
