// A folder's entries on POSIX: opendir() on a descriptor opened with
// O_DIRECTORY (and O_NOFOLLOW for a folder found in a walk, so that a link
// put in its place meanwhile isn't followed), each entry's kind from
// readdir()'s d_type or, where the file system doesn't give it, lstat().

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "info/folder_entries.h"

namespace {

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

EntryKind kindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  return EntryKind::kFile;
}

// The kind of the entry `entry` of the folder open as `folderFd`; false
// when the entry is gone or can't be looked at.
bool kindOf(int folderFd, const dirent& entry, EntryKind* kind, int* error) {
  switch (entry.d_type) {
    case DT_REG:
      *kind = EntryKind::kFile;
      return true;
    case DT_DIR:
      *kind = EntryKind::kFolder;
      return true;
    case DT_LNK:
      *kind = EntryKind::kLink;
      return true;
    case DT_FIFO:
      *kind = EntryKind::kFifo;
      return true;
    case DT_SOCK:
      *kind = EntryKind::kSocket;
      return true;
    case DT_CHR:
    case DT_BLK:
      *kind = EntryKind::kDevice;
      return true;
    default:
      break;
  }
  struct stat status;
  if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    *error = errno;
    return false;
  }
  *kind = kindOfMode(status.st_mode);
  return true;
}

}  // namespace

bool isFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool readFolder(const std::string& path, bool followLink, std::vector<FolderEntry>* entries,
                int* error) {
  entries->clear();
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    *error = errno;
    return false;
  }
  const std::unique_ptr<DIR, FolderCloser> folder(::fdopendir(fd));
  if (folder == nullptr) {
    *error = errno;
    ::close(fd);
    return false;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{name, EntryKind::kFile};
    int kindError = 0;
    if (!kindOf(fd, *entry, &found.kind, &kindError)) {
      if (kindError == ENOENT) continue;  // removed since it was listed
      entries->clear();
      *error = kindError;
      return false;
    }
    entries->push_back(std::move(found));
  }
  if (errno != 0) {
    *error = errno;
    entries->clear();
    return false;
  }
  return true;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}
