// What d88info reads, in the order it lists it: each path named on the
// command line, and in place of a folder named the files below it, found by
// a walk of its folders. The walk takes every entry, hidden ones (names that
// start with a dot) too, and goes into the folders it holds, but follows no
// symbolic link, to a file or to a folder; links, FIFOs, sockets and devices
// are named, never opened (a FIFO would wait for a writer). The entries come
// in byte order of their paths below the folder named, each joined by a
// slash, as byte strings of UTF-8 (on POSIX, the names' bytes as they are),
// so the order is the same on every machine and in every locale.

#ifndef INFO_FOLDER_WALK_H_
#define INFO_FOLDER_WALK_H_

#include <string>
#include <vector>

#include "info/folder_entries.h"

struct Input {
  enum class Kind {
    kNamed,        // a path named on the command line that is no folder
    kFile,         // a regular file in a folder named
    kNotRead,      // a link or special file in a folder named (`entry` says which)
    kFolderError,  // a folder that can't be read (`error`), named or found
    kFolderEnd,    // the end of the walk of the folder named at `path`
  };
  Kind kind = Kind::kNamed;
  std::string path;
  EntryKind entry = EntryKind::kFile;  // for kNotRead
  int error = 0;                       // for kFolderError, an errno value
};

// The inputs of `paths`: each path that is no folder as it is; for each
// folder, its walk's entries and then its end.
std::vector<Input> commandInputs(const std::vector<const char*>& paths);

#endif  // INFO_FOLDER_WALK_H_
