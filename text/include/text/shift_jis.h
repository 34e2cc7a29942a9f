// Shift_JIS, the encoding of the disks' names and of the Japanese lines the
// commands print, decoded by the platform's own converter: iconv's CP932 on
// POSIX, code page 932 on Windows, the browser's TextDecoder in the page.
// Implemented once per platform (shift_jis_posix.cpp, shift_jis_windows.cpp,
// shift_jis_web.cpp).

#ifndef TEXT_SHIFT_JIS_H_
#define TEXT_SHIFT_JIS_H_

#include <string>

// `bytes`, Shift_JIS text, as UTF-8 to be shown: each decoded piece passed
// through escapedText() (control characters escaped, the backslash doubled),
// and a byte that starts no valid character written as escapedByte() gives
// it, \xNN, with decoding going on after it. No two names decode alike.
std::string utf8FromShiftJis(const std::string& bytes);

#endif  // TEXT_SHIFT_JIS_H_
