// What d88info needs of the operating system to read a folder: whether a
// path names one, the names in it with what each entry is (without following
// a symbolic link), and how a name is joined to the folder's path. Paths and
// names are UTF-8 on every platform (on POSIX, bytes as they are).
// Implemented once per platform (folder_entries_posix.cpp,
// folder_entries_windows.cpp).

#ifndef INFO_FOLDER_ENTRIES_H_
#define INFO_FOLDER_ENTRIES_H_

#include <string>
#include <vector>

// What an entry of a folder is, as the entry itself says: a symbolic link is
// a link, whatever it points to.
enum class EntryKind {
  kFile,    // a regular file
  kFolder,  // a folder
  kLink,    // a symbolic link (on Windows, also a junction)
  kFifo,
  kSocket,
  kDevice,  // a character or block device
};

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::kFile;
};

// Whether `path` names a folder, through a symbolic link too: a folder
// named on the command line is read wherever its link points.
bool isFolder(const std::string& path);

// Reads the entries of the folder at `path` into `*entries`, in the order
// the system gives them, without "." and "..". A symbolic link at `path`
// itself is followed only when `followLink` (on POSIX; Windows follows it).
// Returns false, with `*error` set to an errno value, when the folder can't
// be opened or read to its end; `*entries` then holds nothing.
bool readFolder(const std::string& path, bool followLink, std::vector<FolderEntry>* entries,
                int* error);

// The path of the entry `name` in the folder at `folder`: joined by a slash,
// unless `folder` already ends in a separator (or, on Windows, is a drive
// such as "C:").
std::string pathInFolder(const std::string& folder, const std::string& name);

#endif  // INFO_FOLDER_ENTRIES_H_
