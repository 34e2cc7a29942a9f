// The web build's platform: Shift_JIS decoded by the browser's own
// TextDecoder, which knows the NEC and IBM extensions of CP932 as the
// native build's iconv does; no terminal, no console to prepare.

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "info/platform.h"

namespace {

// Decodes the `size` bytes at `from` into UTF-8 at `to`, which has room for
// four bytes per input byte, and returns the UTF-8 length. Character by
// character, so that a byte that starts no valid character becomes \xNN (92
// is the backslash, which the macro's text can't carry) and decoding goes on
// after it, as with iconv. The browser's decoder takes
// 0x80 alone as U+0080, which CP932 has not: it is escaped too.
// clang-format off
EM_JS(int, decodeShiftJis, (const std::uint8_t* from, int size, std::uint8_t* to), {
  const bytes = HEAPU8.slice(from, from + size);
  const decoder = new TextDecoder("shift_jis", { fatal: true });
  const isLead = (byte) => (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
  let text = "";
  for (let i = 0; i < bytes.length;) {
    const width = isLead(bytes[i]) && i + 1 < bytes.length ? 2 : 1;
    let character = null;
    if (bytes[i] !== 0x80) {
      try {
        character = decoder.decode(bytes.subarray(i, i + width));
      } catch (error) {
        character = null;
      }
    }
    if (character === null) {
      text += String.fromCharCode(92) + "x" + bytes[i].toString(16).toUpperCase().padStart(2, "0");
      i += 1;
    } else {
      text += character;
      i += width;
    }
  }
  const utf8 = new TextEncoder().encode(text);
  HEAPU8.set(utf8, to);
  return utf8.length;
});
// clang-format on

}  // namespace

std::string utf8FromShiftJis(const std::string& bytes) {
  std::vector<std::uint8_t> out(4 * bytes.size() + 1);
  const int length = decodeShiftJis(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    static_cast<int>(bytes.size()), out.data());
  return std::string(out.begin(), out.begin() + length);
}

bool isTerminal(std::FILE*) { return false; }

void prepareUtf8Console() {}
