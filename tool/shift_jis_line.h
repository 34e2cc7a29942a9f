// One of d88cut's own Shift_JIS lines made ready for a console that shows
// UTF-8 (or, on Windows, takes UTF-8 to show as UTF-16).

#ifndef TOOL_SHIFT_JIS_LINE_H_
#define TOOL_SHIFT_JIS_LINE_H_

#include <string>

#include "text/shift_jis.h"

// `line`, Shift_JIS ending in a line feed, decoded to UTF-8 with its line
// feed kept as it is (the decoder would escape it).
inline std::string utf8ShiftJisLine(std::string line) {
  const bool lineFeed = !line.empty() && line.back() == '\n';
  if (lineFeed) line.pop_back();
  return utf8FromShiftJis(line) + (lineFeed ? "\n" : "");
}

#endif  // TOOL_SHIFT_JIS_LINE_H_
