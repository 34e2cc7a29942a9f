// ImageArchive and ArchiveLibrary in a build without libarchive: there is no
// library to load, and no archive can be opened.

#include "archive/archive_library.h"
#include "archive/image_archive.h"

// No function of libarchive is there to be called.
struct LibArchiveFunctions {};

bool archivesReadable() { return false; }

ArchiveLibrary::ArchiveLibrary() = default;
ArchiveLibrary::ArchiveLibrary(const char*) {}
ArchiveLibrary::~ArchiveLibrary() = default;

bool ArchiveLibrary::loaded() const { return false; }

const std::string& ArchiveLibrary::failure() const { return why; }

const LibArchiveFunctions* ArchiveLibrary::functions() const { return nullptr; }

struct ImageArchive::State {
  std::string damage = noArchivesText();
  bool reported = false;
};

ImageArchive::ImageArchive(const ArchiveLibrary&) : state(std::make_unique<State>()) {}
ImageArchive::~ImageArchive() = default;

bool ImageArchive::readable() const { return false; }

bool ImageArchive::openFile(const std::string&) { return false; }

bool ImageArchive::openMemory(const std::uint8_t*, std::size_t, const std::string&) {
  return false;
}

void ImageArchive::setMemberLimit(std::size_t) {}

void ImageArchive::setDecompressedLimit(std::uint64_t) {}

void ImageArchive::setRawGeometry(const std::optional<d88::RawGeometry>&) {}

MemberRead ImageArchive::next(ArchiveMember*) {
  if (state->reported) return MemberRead::kEnd;
  state->reported = true;
  return MemberRead::kDamaged;
}

const std::string& ImageArchive::damage() const { return state->damage; }
