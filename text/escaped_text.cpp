#include "text/escaped_text.h"

#include <cstddef>

namespace {

// The length of the valid UTF-8 character at `at`, or 0 when the byte there
// starts none. The ranges are those of Unicode's table of well-formed byte
// sequences: no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t characterLength(const std::string& bytes, std::size_t at) {
  const auto byteAt = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
  };
  const unsigned char lead = byteAt(at);
  const auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
    const unsigned char byte = byteAt(at + i);
    return byte >= low && byte <= high;
  };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

// The code point of the valid UTF-8 character of `length` bytes at `at`.
char32_t codePoint(const std::string& bytes, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  if (length == 1) return byte(0);
  static const unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code = byte(0) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

// Whether the character is one that changes how the text around it is
// shown without being seen itself: the bidirectional controls (U+202A to
// U+202E, U+2066 to U+2069, the marks U+200E, U+200F and U+061C), which can
// make a name read backwards, and the other invisible format characters
// (the soft hyphen, the zero-width spaces and joiners, the line and
// paragraph separators, the invisible operators, the byte-order mark, the
// interlinear annotation marks).
bool isInvisibleFormat(char32_t code) {
  return code == 0x00AD || code == 0x061C || code == 0x180E || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2064) ||
         (code >= 0x2066 && code <= 0x206F) || code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB);
}

bool isControl(const std::string& bytes, std::size_t at, std::size_t length) {
  const char32_t code = codePoint(bytes, at, length);
  // U+0080..U+009F: C2 80..C2 9F, which some terminals take as controls.
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || isInvisibleFormat(code);
}

}  // namespace

std::string escapedByte(unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

std::string escapedText(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = characterLength(bytes, at);
    if (length == 0 || isControl(bytes, at, length)) {
      const std::size_t escaped = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < escaped; ++i) {
        text += escapedByte(static_cast<unsigned char>(bytes[at + i]));
      }
      at += escaped;
    } else if (bytes[at] == '\\') {
      text += "\\\\";
      ++at;
    } else {
      text.append(bytes, at, length);
      at += length;
    }
  }
  return withSeparatedEscapes(text);
}

std::string withSeparatedEscapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool afterEscape = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool hexDigit = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
                          (byte >= 'a' && byte <= 'f');
    if (byte == '\\' && at + 1 < text.size() && text[at + 1] == '\\') {
      out.append("\\\\");
      at += 2;
      afterEscape = false;
    } else if (byte == '\\' && at + 3 < text.size() && text[at + 1] == 'x') {
      out.append(text, at, 4);
      at += 4;
      afterEscape = true;
    } else if (afterEscape && hexDigit) {
      out += escapedByte(byte);
      ++at;
    } else {
      out += text[at];
      ++at;
      afterEscape = false;
    }
  }
  return out;
}

bool isValidUtf8(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = characterLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}
