/*
 * Rebuilds a name one UTF-8 sequence at a time, copying what a file name may hold and putting '_'
 * for the rest, then mends its ending and tests for a device name. Keeping names distinct is a
 * separate step with its own state, which takes its argument as already made safe and doesn't
 * check it. Both compare names through the same lower-case folding.
 */
#include "output/safe_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace {

// The length of the UTF-8 sequence at `text[at]` and its code point; 0 when
// no valid sequence starts there.
std::size_t sequenceAt(std::string_view text, std::size_t at, std::uint32_t* point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are no characters.
  constexpr std::array<std::uint32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 AF, for example, decodes to 0x2F, below the 0x800 that three bytes must reach, so it is
  // refused.
  if (value < kLeast[length] || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF) return 0;
  *point = value;
  return length;
}

bool isUnsafe(std::uint32_t point) {
  if (point < 0x20 || (point >= 0x7F && point < 0xA0)) return true;  // controls
  if (point == 0x061C || point == 0x200E || point == 0x200F) return true;
  if ((point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069)) return true;
  return point < 0x80 &&
         std::string_view("/\\:*?\"<>|").find(static_cast<char>(point)) != std::string_view::npos;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isDeviceName(const std::string& name) {
  const std::string base = lowerCase(name.substr(0, name.find('.')));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string safeFileName(const std::string& name) {
  std::string safe;
  for (std::size_t at = 0; at < name.size();) {
    std::uint32_t point = 0;
    const std::size_t length = sequenceAt(name, at, &point);
    if (length == 0 || isUnsafe(point)) {
      safe += '_';
      // After an invalid byte only that byte is skipped, so the next can start a sequence; an
      // unsafe character gives one '_' however many bytes it has.
      at += length == 0 ? 1 : length;
    } else {
      safe.append(name, at, length);
      at += length;
    }
  }
  // Done before the device test: "NUL." becomes "NUL_", which needs no prefix.
  for (auto end = safe.rbegin(); end != safe.rend() && (*end == '.' || *end == ' '); ++end) {
    *end = '_';
  }
  if (safe.empty()) return "_";
  return isDeviceName(safe) ? "_" + safe : safe;
}

std::string DistinctNames::take(const std::string& safe) {
  std::string name = safe;
  const std::size_t dot = safe.rfind('.');
  // A leading dot starts no extension: a second ".profile" becomes ".profile~2".
  const std::size_t split = dot == std::string::npos || dot == 0 ? safe.size() : dot;
  // The insert both tests and claims a name, so a numbered name is taken too.
  for (int copy = 2; !taken_.insert(lowerCase(name)).second; ++copy) {
    name = safe.substr(0, split) + "~" + std::to_string(copy) + safe.substr(split);
  }
  return name;
}
