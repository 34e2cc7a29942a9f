/*
 * Turns a list of named byte buffers into one archive held in memory. LHA is assembled directly;
 * for the other kinds the files are written into a temporary directory, a command-line tool is run
 * there, and the archive it leaves is read back. The suffix function serves that path too, since
 * it gives the name under which the result is looked for.
 */
#include "archive_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "lha_archive.h"
#include "temp_dir.h"

const char* archiveKindName(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kZipStored:
      return "ZIP, stored";
    case ArchiveKind::kZipDeflated:
      return "ZIP, deflated";
    case ArchiveKind::kSevenZip:
      return "7-Zip";
    case ArchiveKind::kLha:
      return "LHA";
    case ArchiveKind::kTar:
      return "tar";
    case ArchiveKind::kGzip:
      return "gzip";
    case ArchiveKind::kXz:
      return "xz";
    case ArchiveKind::kBzip2:
      return "bzip2";
  }
  // Reached only by a value that is no enumerator; without a default label the compiler can warn
  // when a new kind is left out.
  return "";
}

const char* archiveSuffix(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kZipStored:
    case ArchiveKind::kZipDeflated:
      return ".zip";
    case ArchiveKind::kSevenZip:
      return ".7z";
    case ArchiveKind::kLha:
      return ".lzh";
    case ArchiveKind::kTar:
      return ".tar";
    case ArchiveKind::kGzip:
      return ".gz";
    case ArchiveKind::kXz:
      return ".xz";
    case ArchiveKind::kBzip2:
      return ".bz2";
  }
  return "";
}

bool compressesOneFile(ArchiveKind kind) {
  return kind == ArchiveKind::kGzip || kind == ArchiveKind::kXz || kind == ArchiveKind::kBzip2;
}

Bytes buildArchive(ArchiveKind kind, const std::vector<ArchiveFile>& files) {
  // Returns before any directory is made, so the kLha case in the switch below is there only to
  // cover the enum.
  if (kind == ArchiveKind::kLha) return storedLhaArchive(files);
  TempDir dir;
  std::vector<std::string> names;
  for (const ArchiveFile& file : files) {
    const std::filesystem::path path = dir.path() / file.name;
    // The name must not be empty, since back() needs a last character.
    if (file.name.back() == '/') {
      std::filesystem::create_directories(path);
    } else {
      // A member such as "a/b.txt" needs the folder "a" even when the list has no entry for it.
      std::filesystem::create_directories(path.parent_path());
      writeFile(path.string(), file.bytes);
    }
    names.push_back(file.name);
  }
  std::string made = std::string("archive") + archiveSuffix(kind);
  std::vector<std::string> argv;
  switch (kind) {
    case ArchiveKind::kZipStored:
      // With -n bsdtar doesn't descend into folders; otherwise "d/" followed by "d/x" would store
      // "d/x" twice.
      argv = {"bsdtar", "-n", "--format", "zip", "--options", "zip:compression=store", "-cf", made};
      break;
    case ArchiveKind::kZipDeflated:
      argv = {"bsdtar", "-n", "--format", "zip", "--options", "zip:compression=deflate",
              "-cf",    made};
      break;
    case ArchiveKind::kSevenZip:
      argv = {"7z", "a", "-bd", "-bso0", "-bsp0", made};
      break;
    case ArchiveKind::kTar:
      argv = {"bsdtar", "-n", "--format", "ustar", "-cf", made};
      break;
    case ArchiveKind::kGzip:
    case ArchiveKind::kXz:
    case ArchiveKind::kBzip2: {
      // This check doesn't stop the function; with an empty list, at(0) below throws.
      EXPECT_EQ(files.size(), 1u) << "a compressed file holds one file";
      const char* tool = kind == ArchiveKind::kGzip ? "gzip"
                         : kind == ArchiveKind::kXz ? "xz"
                                                    : "bzip2";
      argv = {tool, "-k"};
      // These tools choose the output name themselves by adding their suffix, so "REAL.D88" gives
      // "REAL.D88.gz".
      made = files.at(0).name + archiveSuffix(kind);
      break;
    }
    case ArchiveKind::kLha:
      break;
  }
  argv.insert(argv.end(), names.begin(), names.end());
  // The shell finds the tool on the PATH.
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\"", "sh"});
  const ProcessResult result = runProcess(argv, dir.path());
  // Four shell arguments now come first, so argv[4] is the tool's name.
  EXPECT_EQ(result.exitStatus, 0) << argv[4] << ": " << result.err;
  if (result.exitStatus != 0) return {};
  return readFile(dir.file(made));
}
