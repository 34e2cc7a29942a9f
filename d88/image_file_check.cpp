#include "d88/image_file_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "d88/coding.h"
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

// The records of a track that tell whether it is sound: enough to see a
// track's shape, few enough that judging a file costs little whatever it
// holds.
constexpr int kRecordsJudged = 64;

// The size codes whose sectors a record's 16-bit data length can hold.
constexpr int kLargestSizeCode = 8;

// Whether the record holds the bytes its size code says, or a reason not to.
bool lengthFits(const TrackRecord& record) {
  if (record.dataLength == 0 || format::isReadErrorStatus(record.status)) return true;
  return record.n <= kLargestSizeCode && record.dataLength == format::kSizeCodeZeroBytes
                                                                  << record.n;
}

// What the D88 reading of disk 0 has for it.
struct D88Evidence {
  bool sizeSound = false;  // a size field from 688 up to the file's length
  bool holdsRecords = false;
  int soundTracks = 0, unsoundTracks = 0;
};

D88Evidence d88Evidence(D88Image& image) {
  D88Evidence evidence;
  image.selectDisk(0);
  const std::uint32_t sizeField = image.diskSizeField();
  evidence.sizeSound =
      sizeField >= D88Image::kDiskHeaderSize && std::int64_t{sizeField} <= image.fileSize();
  const std::uint8_t* header = image.diskHeader();
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    if (!image.trackPresent(track)) continue;
    int visited = 0, count = 0;
    bool sound = true;
    image.walkTrack(track, [&](const TrackRecord& record) {
      if (visited == 0) count = record.count;
      sound = sound && record.count == count && lengthFits(record);
      return ++visited < kRecordsJudged;
    });
    if (visited == 0) continue;
    evidence.holdsRecords = true;
    const std::uint32_t start =
        decodeFixed32(header + format::kTrackTableOffset + 4 * static_cast<std::size_t>(track));
    sound = sound && start >= static_cast<std::uint32_t>(format::kShortHeaderSize);
    ++(sound ? evidence.soundTracks : evidence.unsoundTracks);
  }
  return evidence;
}

// The raw geometry that fits a file of `fileSize` bytes: `given`, then the
// boot sector's, then the table's.
std::optional<RawGeometry> fittingGeometry(const RawGeometry* given,
                                           const std::optional<RawGeometry>& boot,
                                           std::int64_t fileSize) {
  if (given != nullptr && given->bytes() == fileSize) return *given;
  if (boot && boot->bytes() == fileSize) return boot;
  return geometryOfSize(fileSize);
}

}  // namespace

ImageFileCheck checkImageFile(D88Image& image, const RawGeometry* given) {
  ImageFileCheck check;
  const std::int64_t fileSize = image.fileSize();
  std::vector<std::uint8_t> head(kSignatureBytes);
  const int headBytes = image.readFileBytes(0, head.data(), static_cast<int>(head.size()));
  const std::size_t headSize = static_cast<std::size_t>(headBytes);
  const FileSignature* signature = findFileSignature(head.data(), headSize);
  const std::optional<RawGeometry> boot =
      signature == nullptr ? bootSectorGeometry(head.data(), headSize) : std::nullopt;
  const std::optional<RawGeometry> raw = fittingGeometry(given, boot, fileSize);
  if (signature != nullptr) {
    check.looksLike = signature->looksLike;
  } else if (const char* kind = rawSectorImageKind(fileSize)) {
    check.looksLike = kind;
  } else if (boot) {
    check.looksLike = "a raw sector image of " + std::to_string(fileSize) + " bytes";
  } else if (looksLikeText(head.data(), headSize)) {
    check.looksLike = "a text file";
  }
  const std::string looks = check.looksLike.empty() ? "" : "it looks like " + check.looksLike;
  const auto rawImage = [&] {
    check.raw = raw;
    check.looksLike.clear();
    return check;
  };
  const auto noImage = [&](const std::string& why) {
    check.isImage = false;
    check.why = !looks.empty() ? looks : why;
    return check;
  };

  // A FAT boot sector is never a D88 disk's name.
  if (boot) return raw ? rawImage() : noImage("");
  if (fileSize < D88Image::kDiskHeaderSize || image.diskCount() == 0) {
    if (signature == nullptr && raw) return rawImage();
    return noImage(fileSize == 0 ? "it is empty"
                                 : "its " + std::to_string(fileSize) +
                                       (fileSize == 1 ? " byte is" : " bytes are") +
                                       " too few for a disk header");
  }
  const D88Evidence d88 = d88Evidence(image);
  const bool isD88 =
      signature != nullptr ? d88.sizeSound && d88.holdsRecords
      : raw ? d88.sizeSound && d88.soundTracks > 0 && d88.soundTracks >= d88.unsoundTracks
            : d88.sizeSound || d88.soundTracks > 0;
  if (isD88) return ImageFileCheck{};
  if (signature == nullptr && raw) return rawImage();
  return noImage("its first disk header is implausible");
}

std::string notAnImageSentence(const std::string& name, const ImageFileCheck& check) {
  return name + " is not a D88 image (" + check.why + ")";
}

}  // namespace d88
