#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "tool/platform.h"

namespace {

constexpr UINT kShiftJisCodePage = 932;

int errnoFromWindows(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    default:
      return EIO;
  }
}

}  // namespace

// Windows keeps no permission bits to carry over; a read-only file refuses
// the rename itself.
ExistingFile existingFile(const char*) { return {}; }

int writeNewFile(const char* path, const std::uint8_t* data, std::size_t length, int) {
  const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return errno;
  int error = 0;
  std::size_t written = 0;
  while (written < length && error == 0) {
    const std::size_t chunk = length - written < INT_MAX ? length - written : INT_MAX;
    const int got = _write(fd, data + written, static_cast<unsigned>(chunk));
    if (got > 0) {
      written += static_cast<std::size_t>(got);
    } else {
      error = got < 0 ? errno : ENOSPC;
    }
  }
  if (error == 0 && _commit(fd) != 0) error = errno;
  if (_close(fd) != 0 && error == 0) error = errno;
  if (error != 0) _unlink(path);
  return error;
}

int replaceFile(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
  return errnoFromWindows(GetLastError());
}

void removeFile(const char* path) { _unlink(path); }

bool prepareStandardStreams() { return false; }

void writeShiftJisLine(std::FILE* stream, const char* line) {
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
    std::fputs(line, stream);  // a file or a pipe gets the bytes themselves
    return;
  }
  // A console shows UTF-16 whatever its code page.
  const int units = MultiByteToWideChar(kShiftJisCodePage, 0, line, -1, nullptr, 0);
  std::wstring text(units > 0 ? static_cast<std::size_t>(units) : 0, L'\0');
  if (units <= 0 || MultiByteToWideChar(kShiftJisCodePage, 0, line, -1, text.data(), units) == 0) {
    std::fputs(line, stream);
    return;
  }
  text.pop_back();  // the terminating zero
  if (!text.empty() && text.back() == L'\n') text.insert(text.size() - 1, 1, L'\r');
  std::fflush(stream);
  DWORD written = 0;
  WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
