/*
 * Converts between Shift_JIS and UTF-8 through UTF-16, using the Windows code page functions.
 * Decoding takes one character at a time, so a failure costs a single byte, shown as an escape,
 * and the rest still decodes. Encoding takes the whole text at once and gives none if any part
 * can't be converted.
 */
#include <windows.h>

#include <optional>
#include <string>

#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace {

constexpr UINT kShiftJisCodePage = 932;

// One character's bytes, `length` 1 or 2, as UTF-8; empty when they are no
// Shift_JIS character.
std::string decodeCharacter(const char* bytes, int length) {
  wchar_t wide[2];
  // The flag makes bytes that are no character fail with 0 instead of decoding to a substitute, so
  // the caller can escape them.
  const int units =
      MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
  if (units <= 0) return "";
  char utf8[8];
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, sizeof utf8, nullptr, nullptr);
  return size > 0 ? std::string(utf8, static_cast<std::size_t>(size)) : "";
}

}  // namespace

std::string utf8FromShiftJis(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    // A lead byte at the very end has no partner and is tried alone, so nothing past the text is
    // read. The pair 0x82 0xF0 gives length 2.
    const int length =
        i + 1 < bytes.size() && IsDBCSLeadByteEx(kShiftJisCodePage, bytes[i]) ? 2 : 1;
    const std::string character = decodeCharacter(bytes.data() + i, length);
    if (character.empty()) {
      text += escapedByte(static_cast<unsigned char>(bytes[i]));
      // Moves on by one byte even when a pair failed: its second byte may start a character
      // itself.
      ++i;
    } else {
      text += escapedText(character);
      i += static_cast<std::size_t>(length);
    }
  }
  return text;
}

std::optional<std::string> shiftJisFromUtf8(const std::string& text) {
  // The conversion call returns 0 for a zero length, which would look like invalid text below.
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), units);
  // WC_NO_BEST_FIT_CHARS and the default-character flag refuse a character
  // without a Shift_JIS form, instead of a look-alike or '?'.
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(kShiftJisCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), units,
                                       nullptr, 0, nullptr, &lost);
  if (size <= 0 || lost) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(kShiftJisCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, bytes.data(),
                      size, nullptr, &lost);
  return lost ? std::nullopt : std::optional<std::string>(bytes);
}
