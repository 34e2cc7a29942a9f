// The parts of ImageArchive that don't depend on how archives are read:
// which members are disk images, and what a compressed file's member is
// called.

#include "archive/image_archive.h"

#include <algorithm>
#include <cctype>

#include "d88/coding.h"
#include "d88/format.h"
#include "d88/image_file_check.h"

namespace {

// Judges members by cheap signs first, a name's extension or the first bytes and the size, and by
// the whole content in memberIsImage(). These tests keep nothing between calls. archiveSignature()
// instead takes an image already open and matches its first bytes against the known signatures.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  // The length test comes first, as the subtraction would wrap for a text shorter than the suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

const d88::FileSignature* archiveSignature(d88::D88Image& image) {
  static_assert(d88::kSignatureBytes <= d88::D88Image::kDiskHeaderSize,
                "the first header holds a signature");
  // The first disk's header is the file's first bytes, which the reader
  // has read already; a file too short for one is read here.
  std::uint8_t head[d88::kSignatureBytes];
  const std::uint8_t* bytes = head;
  int got = 0;
  // Disk 0 is left selected in the caller's image.
  if (image.diskCount() > 0 && image.selectDisk(0)) {
    bytes = image.diskHeader();
    got = static_cast<int>(d88::kSignatureBytes);
  } else {
    got = image.readFileBytes(0, head, static_cast<int>(d88::kSignatureBytes));
  }
  const d88::FileSignature* signature =
      d88::findFileSignature(bytes, static_cast<std::size_t>(got));
  return signature != nullptr && signature->archive ? signature : nullptr;
}

bool hasImageExtension(const std::string& name) {
  const std::string lower = lowerCase(name);
  for (const char* extension : {".d88", ".d77", ".d68", ".d98", ".88d", ".2d", ".2dd", ".2hd",
                                ".hdm", ".xdf", ".dsk", ".img"}) {
    if (endsWith(lower, extension)) return true;
  }
  return false;
}

bool plausibleD88Header(const std::uint8_t* head, std::size_t headSize, std::uint64_t memberSize) {
  using d88::format::kDiskHeaderSize;
  if (headSize < static_cast<std::size_t>(kDiskHeaderSize)) return false;
  const std::uint32_t sizeField = d88::decodeFixed32(head + d88::format::kDiskSizeOffset);
  // For a member of 1000 bytes, fields from 688 to 1000 pass; 687 and 1001 don't.
  return sizeField >= static_cast<std::uint32_t>(kDiskHeaderSize) && sizeField <= memberSize;
}

bool mayHoldImage(const std::uint8_t* head, std::size_t headSize, std::uint64_t memberSize,
                  const d88::RawGeometry* given) {
  const auto size = static_cast<std::int64_t>(memberSize);
  // One sign is enough, since this sees only the beginning; memberIsImage() can still refuse the
  // member once it is read.
  return plausibleD88Header(head, headSize, memberSize) ||
         d88::hasBootSectorParameters(head, headSize) || d88::geometryOfSize(size) ||
         (given != nullptr && given->bytes() == size);
}

bool memberIsImage(const std::uint8_t* bytes, std::size_t size, const d88::RawGeometry* given) {
  d88::D88Image member;
  // The check runs only on bytes that opened.
  return member.openBytes(bytes, size) && d88::checkImageFile(member, given).isImage;
}

std::string decompressedName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string lower = lowerCase(name);
  for (const char* suffix : {".gz", ".xz", ".bz2", ".z", ".lz", ".lzma", ".zst"}) {
    const std::string ending = suffix;
    // The name must be longer than the suffix, so ".gz" alone becomes ".gz.out" and not an empty
    // name.
    if (endsWith(lower, ending) && lower.size() > ending.size()) {
      // Cut from `name`, not `lower`, to keep its case: "dir/Game.D88.GZ" gives "Game.D88".
      return name.substr(0, name.size() - ending.size());
    }
  }
  return name + ".out";
}
