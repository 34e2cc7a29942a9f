// Shift_JIS in the web build, decoded by the browser's own
// TextDecoder, which knows the NEC and IBM extensions of CP932 as the
// native build's iconv does.

#include <emscripten.h>

#include <cstdint>

#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace {

// Decodes the `width` bytes (1 or 2) at `from`, one Shift_JIS character,
// into UTF-8 at `to`, which has room for 8 bytes; returns the UTF-8 length,
// or -1 when they are no character. The browser's decoder takes 0x80 alone
// as U+0080, which CP932 has not: it is no character here either.
// clang-format off
EM_JS(int, decodeShiftJisCharacter, (const std::uint8_t* from, int width, std::uint8_t* to), {
  if (HEAPU8[from] === 0x80) return -1;
  let character;
  try {
    character = new TextDecoder("shift_jis", { fatal: true })
        .decode(HEAPU8.slice(from, from + width));
  } catch (error) {
    return -1;
  }
  const utf8 = new TextEncoder().encode(character);
  HEAPU8.set(utf8, to);
  return utf8.length;
});
// clang-format on

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

std::string utf8FromShiftJis(const std::string& bytes) {
  // A character at a time, so that a byte that starts none is shown as \xNN
  // and decoding goes on after it, as with iconv natively.
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const int width = isLeadByte(byte) && i + 1 < bytes.size() ? 2 : 1;
    std::uint8_t utf8[8];
    const int length = decodeShiftJisCharacter(
        reinterpret_cast<const std::uint8_t*>(bytes.data()) + i, width, utf8);
    if (length < 0) {
      text += escapedByte(byte);
      ++i;
    } else {
      text += escapedText(std::string(utf8, utf8 + length));
      i += static_cast<std::size_t>(width);
    }
  }
  return text;
}

std::optional<std::string> shiftJisFromUtf8(const std::string&) { return std::nullopt; }
