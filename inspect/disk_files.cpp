/*
 * Pairs each file of a disk image's file system with facts learnt by reading it, and sums up
 * damage as one finding of the report. inspectFiles() adds one entry of facts per file, in file
 * order; addFileSystemFinding() counts on that when it uses one index for both lists. It also
 * needs disk->files to be set, while inspectFiles() returns null when no file system is read.
 */
#include "inspect/disk_files.h"

#include <cstdio>

#include "inspect/digest.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"

std::shared_ptr<const DiskFiles> inspectFiles(d88::D88Image& image, FileReading reading) {
  std::optional<FileSystem> fileSystem = readFileSystem(image);
  if (!fileSystem) return nullptr;
  auto files = std::make_shared<DiskFiles>();
  files->fileSystem = std::move(*fileSystem);
  for (const DiskFile& file : files->fileSystem.files) {
    FileFacts facts;
    // Default facts still take the file's place, which keeps the two lists in step.
    if (reading == FileReading::kListedOnly) {
      files->facts.push_back(facts);
      continue;
    }
    const std::vector<std::uint8_t> bytes =
        readFileBytes(image, files->fileSystem, file, &facts.missingBytes);
    Digest digest({DigestKind::kSha1});
    digest.add(bytes.data(), bytes.size());
    facts.sha1 = digest.hex(DigestKind::kSha1);
    files->facts.push_back(facts);
  }
  return files;
}

std::string nameInWords(const std::string& bytes) {
  std::string words;
  for (const char ch : bytes) {
    // Where char is signed, 0x8A would be negative and print as more than two digits; unsigned, it
    // gives \x8A.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      words += ch;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      words += escaped;
    }
  }
  return words;
}

void addFileSystemFinding(DiskReport* disk) {
  const FileSystem& fileSystem = disk->files->fileSystem;
  int damagedFiles = 0;
  const DiskFile* first = nullptr;
  for (std::size_t i = 0; i < fileSystem.files.size(); ++i) {
    const DiskFile& file = fileSystem.files[i];
    if (file.damage.empty() && disk->files->facts[i].missingBytes == 0) continue;
    if (++damagedFiles == 1) first = &file;
  }
  if (fileSystem.damage.empty() && damagedFiles == 0) return;
  // A file without damage notes was counted for its missing bytes, hence the general wording.
  const std::string firstDamage = first == nullptr ? ""
                                  : first->damage.empty()
                                      ? "some of its sectors are missing or short"
                                      : first->damage.front();
  disk->findings.push_back(fileSystemDamagedFinding(
      disk->index, fileSystem.kind, fileSystem.damage, damagedFiles,
      first == nullptr ? "" : nameInWords(first->shownBytes), firstDamage));
}
