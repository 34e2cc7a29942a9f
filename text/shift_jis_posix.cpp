#include <iconv.h>

#include <cerrno>

#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace {

// A converter from Shift_JIS, closed with the thread that opened it.
// CP932, Microsoft's Shift_JIS, is what the disks' tools wrote; a C
// library without it (musl) has plain Shift_JIS.
struct Converter {
  iconv_t handle = iconv_open("UTF-8", "CP932");
  Converter() {
    if (handle == reinterpret_cast<iconv_t>(-1)) handle = iconv_open("UTF-8", "SHIFT_JIS");
  }
  ~Converter() {
    if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};

}  // namespace

std::string utf8FromShiftJis(const std::string& bytes) {
  // Opening a converter loads the character set's tables: one per thread,
  // kept for the life of the thread.
  thread_local const Converter kept;
  iconv_t converter = kept.handle;
  if (converter != reinterpret_cast<iconv_t>(-1))
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::string escaped;
    for (const char ch : bytes) escaped += escapedByte(static_cast<unsigned char>(ch));
    return escaped;
  }
  std::string in = bytes;
  std::string text;
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  while (inLeft > 0) {
    char out[64];
    char* outPointer = out;
    std::size_t outLeft = sizeof out;
    const std::size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    // iconv writes whole characters only, so each piece is text of its own.
    text += escapedText(std::string(out, static_cast<std::size_t>(outPointer - out)));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or incomplete character: show its first byte, go on.
      text += escapedByte(static_cast<unsigned char>(*inPointer));
      ++inPointer;
      --inLeft;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return text;
}
