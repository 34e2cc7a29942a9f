#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>

#include "text/unicode_text.h"

namespace {

std::string utf8FromWide(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

// `text` as UTF-16, each line feed as CR LF; a byte that is no UTF-8
// becomes U+FFFD.
std::wstring consoleLines(const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (units <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), units);
  for (std::size_t at = wide.find(L'\n'); at != std::wstring::npos; at = wide.find(L'\n', at + 2)) {
    wide.insert(at, 1, L'\r');
  }
  return wide;
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // CommandLineToArgvW splits the line as the C runtime splits it for argv
  // (they differ only in rare uses of doubled quotes inside quotes).
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool writeText(std::FILE* stream, const std::string& text) {
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  }
  // What the stream holds goes first.
  if (std::fflush(stream) != 0) return false;
  const std::wstring wide = consoleLines(text);
  std::size_t written = 0;
  while (written < wide.size()) {
    std::size_t chunk = std::min<std::size_t>(wide.size() - written, 16384);
    // A character in two units goes in one piece.
    if (chunk > 1 && IS_HIGH_SURROGATE(wide[written + chunk - 1])) --chunk;
    DWORD units = 0;
    if (!WriteConsoleW(console, wide.data() + written, static_cast<DWORD>(chunk), &units,
                       nullptr) ||
        units == 0) {
      return false;
    }
    written += units;
  }
  return true;
}
