#include "inspect/disk_files.h"

#include "inspect/digest.h"

std::shared_ptr<const DiskFiles> inspectFiles(d88::D88Image& image) {
  std::optional<FileSystem> fileSystem = readFileSystem(image);
  if (!fileSystem) return nullptr;
  auto files = std::make_shared<DiskFiles>();
  files->fileSystem = std::move(*fileSystem);
  for (const DiskFile& file : files->fileSystem.files) {
    FileFacts facts;
    const std::vector<std::uint8_t> bytes =
        readFileBytes(image, files->fileSystem, file, &facts.missingBytes);
    Digest digest({DigestKind::kSha1});
    digest.add(bytes.data(), bytes.size());
    facts.sha1 = digest.hex(DigestKind::kSha1);
    files->facts.push_back(facts);
  }
  return files;
}
