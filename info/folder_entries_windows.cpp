// A folder's entries on Windows: FindFirstFileExW() and FindNextFileW() by
// the folder's UTF-16 path, which reach every name the file system holds,
// each name converted to UTF-8. A reparse point that is a symbolic link or
// a junction is a link; other reparse points (a file that a cloud service
// keeps online, say) are what their attributes say. Windows has no FIFOs,
// sockets or devices inside folders.

#include <windows.h>

#include <cerrno>
#include <string>

#include "info/folder_entries.h"

namespace {

// `text`, UTF-8, as UTF-16; text that isn't valid UTF-8 is taken in the
// ANSI code page, as the C runtime takes a path.
std::wstring wideFromUtf8(const std::string& text) {
  UINT codePage = CP_UTF8;
  int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
  if (units <= 0) {
    codePage = CP_ACP;
    units = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  }
  if (units <= 1) return L"";
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.c_str(), -1,
                      wide.data(), units);
  wide.pop_back();  // the terminating zero
  return wide;
}

// A name the system gave, as UTF-8 (a lone surrogate becomes U+FFFD).
std::string utf8FromWide(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

// The errno value for a Windows error of finding files.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

EntryKind kindOf(const WIN32_FIND_DATAW& found) {
  // For a reparse point, dwReserved0 holds its tag.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
       found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
    return EntryKind::kLink;
  }
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder
                                                                  : EntryKind::kFile;
}

bool endsInSeparator(const std::string& folder) {
  if (folder.empty()) return false;
  const char last = folder.back();
  return last == '/' || last == '\\' || (folder.size() == 2 && last == ':');
}

}  // namespace

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool readFolder(const std::string& path, bool /*followLink*/, std::vector<FolderEntry>* entries,
                int* error) {
  entries->clear();
  const std::wstring pattern = wideFromUtf8(endsInSeparator(path) ? path + "*" : path + "\\*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    // A drive's root holds no "." or "..": when it is empty, nothing matches.
    if (failure == ERROR_FILE_NOT_FOUND) return true;
    *error = errnoOf(failure);
    return false;
  }
  for (;;) {
    const std::string name = utf8FromWide(found.cFileName);
    if (name != "." && name != "..") entries->push_back({name, kindOf(found)});
    if (!FindNextFileW(search, &found)) break;
  }
  const DWORD failure = GetLastError();
  FindClose(search);
  if (failure != ERROR_NO_MORE_FILES) {
    entries->clear();
    *error = errnoOf(failure);
    return false;
  }
  return true;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
  return endsInSeparator(folder) ? folder + name : folder + "/" + name;
}
