// ArchiveLibrary is the library that reads archives for ImageArchive,
// loaded by a tool only when a file turns out not to be a D88 image, so that
// a run on a plain image loads nothing for archives. On POSIX systems it is
// libarchive, opened at run time by its versioned soname (libarchive.so.13;
// Debian: libarchive13) with every function ImageArchive calls, or none. A
// build that reads no archives (archivesReadable() is false; Windows is one)
// has nothing to load.

#ifndef ARCHIVE_ARCHIVE_LIBRARY_H_
#define ARCHIVE_ARCHIVE_LIBRARY_H_

#include <memory>
#include <string>

// The table of libarchive's functions, in the build that reads archives.
struct LibArchiveFunctions;

// Whether this build reads archives: whether it has a library to load.
bool archivesReadable();

class ArchiveLibrary {
 public:
  // Loads libarchive, in a build that reads archives.
  ArchiveLibrary();
  // Loads the library at `soname` (a soname or a path) in its place, as
  // tests do to see a library without libarchive's functions refused.
  explicit ArchiveLibrary(const char* soname);
  ~ArchiveLibrary();
  ArchiveLibrary(const ArchiveLibrary&) = delete;
  ArchiveLibrary& operator=(const ArchiveLibrary&) = delete;

  // Whether the library was loaded with all its functions.
  bool loaded() const;

  // When a build that reads archives could not load the library: one
  // sentence saying so, naming the package that holds it and the loader's
  // reason. Empty when it was loaded, and in a build that reads none.
  const std::string& failure() const;

  // The functions, while this object lives; nullptr unless loaded().
  const LibArchiveFunctions* functions() const;

 private:
  [[maybe_unused]] void* handle = nullptr;  // unused where no archives are read
  std::unique_ptr<LibArchiveFunctions> table;
  std::string why;
};

#endif  // ARCHIVE_ARCHIVE_LIBRARY_H_
