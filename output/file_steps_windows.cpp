#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_steps.h"

namespace {

// `text` in the code page `codePage` as UTF-16; empty when it can't be
// converted. `strict` refuses bytes that are no character instead of
// putting U+FFFD in their place.
std::wstring wideFrom(UINT codePage, const std::string& text, bool strict) {
  if (text.empty()) return L"";
  const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (units <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), units);
  return wide;
}

std::string utf8FromWide(const std::wstring& text) {
  if (text.empty()) return "";
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// A UTF-8 path as the wide-character API takes it. A path that isn't valid
// UTF-8 is taken in the ANSI code page, as the C runtime would take it.
std::wstring widePath(const char* path) {
  std::wstring wide = wideFrom(CP_UTF8, path, true);
  return wide.empty() ? wideFrom(CP_ACP, path, false) : wide;
}

// The error of a failed Windows call, as the functions here return it.
int lastError() {
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return EEXIST;
  return -static_cast<int>(code);
}

// The system's text for a Windows error code in `language`; empty when the
// system has none in that language.
std::string systemText(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
  LocalFree(buffer);
  // The message is a sentence with its line end; the reasons of the tool's
  // lines are written without either.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return utf8FromWide(text);
}

}  // namespace

// Windows keeps no permission bits to carry over. A read-only file would be
// replaced by Wine's MoveFileExW and refused by Windows' with a reason that
// doesn't say why; it is refused here, as POSIX refuses a file that may not
// be written.
ExistingFile existingFile(const char* path) {
  ExistingFile existing;
  const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return existing;
  existing.present = true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return existing;
  existing.regular = true;
  if (attributes & FILE_ATTRIBUTE_READONLY) existing.writeError = EACCES;
  return existing;
}

int writeNewFile(const char* path, const WholeFileContent& content, int, Flush flush) {
  const std::wstring name = widePath(path);
  // CREATE_NEW refuses any existing name. No sharing: nobody else opens the
  // file while it is written.
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError();
  int error = 0;
  const AppendBytes append = [&](const std::uint8_t* data, std::size_t length) {
    std::size_t written = 0;
    while (written < length && error == 0) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - written, 1u << 30));
      DWORD got = 0;
      if (!WriteFile(file, data + written, chunk, &got, nullptr)) {
        error = lastError();
      } else if (got == 0) {
        error = ENOSPC;
      } else {
        written += got;
      }
    }
    return error == 0;
  };
  if (error == 0 && !content(append) && error == 0) error = ECANCELED;
  // The bytes reach the disk before the new file takes the old one's name,
  // so that a crash leaves the old file or the whole new one. Windows can't
  // begin the writes alone: flushFile() does it all.
  if (error == 0 && flush == Flush::kNow && !FlushFileBuffers(file)) error = lastError();
  if (!CloseHandle(file) && error == 0) error = lastError();
  if (error != 0) DeleteFileW(name.c_str());
  return error;
}

int flushFile(const char* path) {
  // FlushFileBuffers needs a handle that may write.
  const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError();
  int error = FlushFileBuffers(file) ? 0 : lastError();
  if (!CloseHandle(file) && error == 0) error = lastError();
  return error;
}

int moveFile(const char* from, const char* to, bool replace) {
  const std::wstring target = widePath(to);
  // MoveFileExW refuses a directory with ERROR_ACCESS_DENIED, a reason that
  // doesn't say why; POSIX names it.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (replace && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return EISDIR;
  }
  // Without MOVEFILE_REPLACE_EXISTING a taken name is ERROR_ALREADY_EXISTS,
  // in the same step as the move.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(widePath(from).c_str(), target.c_str(), flags)) return 0;
  return lastError();
}

void removeFile(const char* path) { DeleteFileW(widePath(path).c_str()); }

std::string errorText(int error) {
  if (error >= 0) return std::strerror(error);
  const DWORD code = static_cast<DWORD>(-error);
  std::string text = systemText(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = systemText(code, 0);  // the user's language
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}
