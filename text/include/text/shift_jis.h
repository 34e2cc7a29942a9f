// Shift_JIS, the encoding of the disks' names and of the Japanese lines the
// commands print, decoded by the platform's own converter: iconv's CP932 on
// POSIX, code page 932 on Windows, the browser's TextDecoder in the page.
// Implemented once per platform (shift_jis_posix.cpp, shift_jis_windows.cpp,
// shift_jis_web.cpp).

#ifndef TEXT_SHIFT_JIS_H_
#define TEXT_SHIFT_JIS_H_

#include <optional>
#include <string>

// `bytes`, Shift_JIS text, as UTF-8 to be shown: each decoded piece passed
// through escapedText() (control characters escaped, the backslash doubled),
// and a byte that starts no valid character written as escapedByte() gives
// it, \xNN, with decoding going on after it. No two names decode alike.
std::string utf8FromShiftJis(const std::string& bytes);

// `text`, UTF-8, as Shift_JIS bytes (CP932), or none when a character of it
// has no Shift_JIS form or it isn't UTF-8. Not in the page, which writes no
// Shift_JIS: there it is always none.
std::optional<std::string> shiftJisFromUtf8(const std::string& text);

#endif  // TEXT_SHIFT_JIS_H_
