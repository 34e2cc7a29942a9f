#include "d88/image_file_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "d88/file_signature.h"

namespace d88 {

namespace {

// Whether the bytes are text a person wrote: printable ASCII, tabs, line
// ends, and the bytes of UTF-8 or Shift_JIS characters, without a zero.
bool looksLikeText(const std::uint8_t* bytes, std::size_t size) {
  return size > 0 && std::all_of(bytes, bytes + size, [](std::uint8_t byte) {
           return (byte >= 0x20 && byte != 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
         });
}

bool anyTrackHoldsARecord(D88Image& image) {
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    bool found = false;
    image.walkTrack(track, [&](const TrackRecord&) {
      found = true;
      return false;
    });
    if (found) return true;
  }
  return false;
}

}  // namespace

ImageFileCheck checkImageFile(D88Image& image) {
  ImageFileCheck check;
  const std::int64_t fileSize = image.fileSize();
  std::vector<std::uint8_t> head(kSignatureBytes);
  const int headBytes = image.readFileBytes(0, head.data(), static_cast<int>(head.size()));
  const FileSignature* signature =
      findFileSignature(head.data(), static_cast<std::size_t>(headBytes));
  if (signature != nullptr) {
    check.looksLike = signature->looksLike;
  } else if (const char* raw = rawSectorImageKind(fileSize)) {
    check.looksLike = raw;
  } else if (looksLikeText(head.data(), static_cast<std::size_t>(headBytes))) {
    check.looksLike = "a text file";
  }
  const std::string looks = check.looksLike.empty() ? "" : "it looks like " + check.looksLike;

  if (fileSize < D88Image::kDiskHeaderSize || image.diskCount() == 0) {
    check.isImage = false;
    check.why = !looks.empty()  ? looks
                : fileSize == 0 ? "it is empty"
                                : "its " + std::to_string(fileSize) +
                                      (fileSize == 1 ? " byte is" : " bytes are") +
                                      " too few for a disk header";
    return check;
  }
  image.selectDisk(0);
  const std::uint32_t sizeField = image.diskSizeField();
  const bool sizeSound =
      sizeField >= D88Image::kDiskHeaderSize && std::int64_t{sizeField} <= fileSize;
  const bool holdsRecords = anyTrackHoldsARecord(image);
  if (signature != nullptr) {
    check.isImage = sizeSound && holdsRecords;
  } else {
    check.isImage = holdsRecords || sizeSound;
  }
  if (!check.isImage) check.why = !looks.empty() ? looks : "its first disk header is implausible";
  if (check.isImage) check.looksLike.clear();
  return check;
}

}  // namespace d88
