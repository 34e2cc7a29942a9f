// Text that comes from outside the program (a path given on the command
// line, a disk's name decoded from Shift_JIS) made safe to show on a terminal
// or in a log: nothing in it can act as a terminal control, and no two
// different byte strings are shown alike. Both commands show every such
// text through here.

#ifndef TEXT_ESCAPED_TEXT_H_
#define TEXT_ESCAPED_TEXT_H_

#include <string>

// The escape of one byte: the four characters \xNN, NN in upper-case hex.
std::string escapedByte(unsigned char byte);

// `bytes`, taken as UTF-8, as it is shown: each valid character as it is,
// except the control characters (U+0000 to U+001F, U+007F and U+0080 to
// U+009F), the bidirectional controls (U+202A to U+202E, U+2066 to U+2069,
// U+200E, U+200F, U+061C) and the other invisible format characters (U+00AD,
// U+180E, U+200B to U+200D, U+2028, U+2029, U+2060 to U+2064, U+206A to
// U+206F, U+FEFF, U+FFF9 to U+FFFB), whose bytes are escaped; every byte that is not part of a
// valid UTF-8 character (a stray or missing continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF) escaped; and the backslash, which starts every escape, written as two
// backslashes. The result is valid UTF-8 and reads back to `bytes` unambiguously.
std::string escapedText(const std::string& bytes);

// `path` as it is shown: as escapedText() shows it, except that on Windows
// each backslash stays single. There the backslash separates the folders of
// every path, and a name can hold neither a control character nor a byte
// that isn't UTF-8 (names are UTF-16, and arrive as UTF-8), so no escape can
// be mistaken for a name. Implemented once per platform
// (escaped_path_posix.cpp, escaped_path_windows.cpp).
std::string escapedPath(const std::string& path);

// `text`, made of characters and the escapes above, with every hex digit
// that follows an \xNN escape escaped as well, so that "\x18" and "0" can't
// be read as one longer escape. escapedText() does this itself.
std::string withSeparatedEscapes(const std::string& text);

// Whether `bytes` is valid UTF-8 throughout.
bool isValidUtf8(const std::string& bytes);

#endif  // TEXT_ESCAPED_TEXT_H_
