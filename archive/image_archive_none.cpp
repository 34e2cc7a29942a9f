// ImageArchive in a build without libarchive: no archive can be opened.

#include "archive/image_archive.h"

struct ImageArchive::State {
  std::string damage = "this build reads no archives";
  // Set by the first next(), which reports the damage; later calls then return kEnd, so a loop
  // over members stops.
  bool reported = false;
};

bool archivesReadable() { return false; }

ImageArchive::ImageArchive() : state(std::make_unique<State>()) {}
// Defaulted here, where State is complete, because unique_ptr needs the whole type to delete it.
ImageArchive::~ImageArchive() = default;

bool ImageArchive::openFile(const std::string&) { return false; }

bool ImageArchive::openMemory(const std::uint8_t*, std::size_t, const std::string&) {
  return false;
}

void ImageArchive::setMemberLimit(std::size_t) {}

MemberRead ImageArchive::next(ArchiveMember*) {
  if (state->reported) return MemberRead::kEnd;
  state->reported = true;
  return MemberRead::kDamaged;
}

const std::string& ImageArchive::damage() const { return state->damage; }
