#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace {

// A converter from Shift_JIS to UTF-8, closed with its thread.
struct Converter {
  // CP932, Microsoft's Shift_JIS, is what the disks' tools wrote; a C
  // library without it (musl) has plain Shift_JIS.
  iconv_t handle = [] {
    iconv_t opened = iconv_open("UTF-8", "CP932");
    return opened != reinterpret_cast<iconv_t>(-1) ? opened : iconv_open("UTF-8", "SHIFT_JIS");
  }();
  Converter() = default;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
  }
};

}  // namespace

std::string utf8FromShiftJis(const std::string& bytes) {
  // Opening a converter loads the character set's tables: one per thread,
  // kept for the life of the thread (d88info lists images on a few).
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

std::optional<std::string> shiftJisFromUtf8(const std::string& text) {
  // A converter of its own: writing a name is rare, and the decoder's is
  // kept per thread for the other direction.
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) converter = iconv_open("SHIFT_JIS", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = text;
  std::string bytes(text.size() * 2 + 4, '\0');
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  char* outPointer = bytes.data();
  std::size_t outLeft = bytes.size();
  // An invalid sequence or a character without a Shift_JIS form stops it.
  const std::size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  bytes.resize(bytes.size() - outLeft);
  return bytes;
}
