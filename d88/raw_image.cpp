/*
 * Works out the geometry of a headerless sector image and rebuilds the image as a D88 file in
 * memory, so that the D88 reader can serve both kinds. A geometry comes from a table of lengths, a
 * boot sector's fields or the user's text, and each way ends in makeGeometry(), which derives the
 * media byte. The conversion then lays out header, track table and records from that geometry
 * alone and copies the sectors in their file order. Opening checks the length first, converts, and
 * leaves the result in the caller's storage.
 */
#include "d88/raw_image.h"

#include <cstring>

#include "d88/coding.h"
#include "d88/format.h"

namespace d88 {

namespace {

using format::kDiskHeaderSize;
using format::kSectorHeaderSize;

// A disk whose raw image the table names.
struct UsualDisk {
  std::int64_t bytes;
  int cylinders, heads, sectors, sectorBytes;
  const char* looksLike;
};

// The raw images people keep of the disks of the Japanese 8-bit and 16-bit
// machines and of the PC: cylinders x heads x sectors x bytes.
constexpr UsualDisk kUsualDisks[] = {
    {40 * 1 * 16 * 256, 40, 1, 16, 256, "a raw sector image of a 1D disk"},
    {40 * 2 * 16 * 256, 40, 2, 16, 256, "a raw sector image of a 2D disk"},
    {40 * 2 * 9 * 512, 40, 2, 9, 512, "a raw sector image of a 360 KB disk"},
    {80 * 2 * 16 * 256, 80, 2, 16, 256, "a raw sector image of a 2DD disk"},
    {80 * 2 * 9 * 512, 80, 2, 9, 512, "a raw sector image of a 720 KB disk"},
    {77 * 2 * 26 * 256, 77, 2, 26, 256, "a raw sector image of an 8-inch 2HD disk"},
    {80 * 2 * 15 * 512, 80, 2, 15, 512, "a raw sector image of a 1.2 MB disk"},
    {77 * 2 * 8 * 1024, 77, 2, 8, 1024, "a raw sector image of a 2HD disk"},
    {80 * 2 * 18 * 512, 80, 2, 18, 512, "a raw sector image of a 1.44 MB disk"},
};

// An MFM track of a 2D or 2DD disk (250 kbit/s at 300 rpm) holds 6,250
// bytes with its gaps and marks; one that holds more data is a 2HD track.
constexpr int kDoubleDensityTrackBytes = 6250;
// 2D disks have 40 cylinders (some drives step to 42); 2DD disks 80.
constexpr int kMostCylindersOf2D = 42;

// The D88 media byte of a disk of this shape.
int mediaTypeOf(int cylinders, int heads, int sectors, int sectorBytes) {
  // The data per track is tested first, so a 2HD track decides the type whatever the heads and
  // cylinders. 15 sectors of 512 bytes are 7,680, above 6,250: 2HD. 9 of 512 are 4,608, so the
  // cylinders decide: with two heads, 40 give 2D and 80 give 2DD.
  if (sectors * sectorBytes > kDoubleDensityTrackBytes) return 0x20;     // 2HD
  if (heads == 1) return cylinders <= kMostCylindersOf2D ? 0x30 : 0x40;  // 1D, 1DD
  return cylinders <= kMostCylindersOf2D ? 0x00 : 0x10;                  // 2D, 2DD
}

RawGeometry makeGeometry(int cylinders, int heads, int sectors, int sectorBytes,
                         GeometrySource source) {
  RawGeometry geometry;
  geometry.cylinders = cylinders;
  geometry.heads = heads;
  geometry.sectors = sectors;
  geometry.sectorBytes = sectorBytes;
  geometry.mediaType = mediaTypeOf(cylinders, heads, sectors, sectorBytes);
  geometry.source = source;
  return geometry;
}

// A power of two has a single bit set, and value - 1 shares none with it: 256 & 255 is 0, but 384
// & 383 is 256. Zero would pass that test, so it is ruled out first.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::optional<BootParameters> bootParameters(const std::uint8_t* head, std::size_t size) {
  // The block ends with the heads field at 0x1A..0x1B. Before it, a jump
  // over it, or FM Towns' "IPL4" (its loader's mark, the jump after it).
  if (size < 0x1C) return std::nullopt;
  const bool jump = head[0] == 0xEB || head[0] == 0xE9;
  if (!jump && std::memcmp(head, "IPL", 3) != 0) return std::nullopt;
  BootParameters block;
  block.sectorBytes = decodeFixed16(head + 0x0B);
  block.sectorsPerCluster = head[0x0D];
  block.reservedSectors = decodeFixed16(head + 0x0E);
  block.fats = head[0x10];
  block.rootEntries = decodeFixed16(head + 0x11);
  block.totalSectors = decodeFixed16(head + 0x13);
  block.mediaDescriptor = head[0x15];
  block.sectorsPerFat = decodeFixed16(head + 0x16);
  block.sectorsPerTrack = decodeFixed16(head + 0x18);
  block.heads = decodeFixed16(head + 0x1A);
  // Two 16-bit fields can't overflow 32 bits, but the product may be 0. The chain below tests
  // sectors per track and heads before it divides, and && stops at the first failure, so a zero
  // never reaches % or /. A total of 1,440 at 9 x 2 makes 80 cylinders and passes; 1,441 leaves a
  // remainder and fails.
  const std::uint32_t perCylinder = block.sectorsPerTrack * block.heads;
  const bool agrees =
      block.sectorBytes >= 128 && block.sectorBytes <= 1024 && isPowerOfTwo(block.sectorBytes) &&
      isPowerOfTwo(block.sectorsPerCluster) && block.reservedSectors >= 1 &&
      (block.fats == 1 || block.fats == 2) && block.rootEntries > 0 &&
      block.mediaDescriptor >= 0xF0 && block.sectorsPerTrack >= 1 && block.sectorsPerTrack <= 63 &&
      (block.heads == 1 || block.heads == 2) && block.totalSectors > 0 &&
      block.totalSectors % perCylinder == 0 && block.totalSectors / perCylinder <= 85;
  if (!agrees) return std::nullopt;
  return block;
}

std::int64_t RawGeometry::bytes() const {
  // The first factor is widened so that the whole product is computed in 64 bits, before any
  // comparison with a limit.
  return std::int64_t{cylinders} * heads * sectors * sectorBytes;
}

int RawGeometry::sizeCode() const { return format::sizeCodeOf(sectorBytes); }

std::optional<RawGeometry> geometryOfSize(std::int64_t fileSize) {
  for (const UsualDisk& disk : kUsualDisks) {
    // The match is exact: 327,680 bytes name the 2D disk, and one byte more names none.
    if (disk.bytes == fileSize) {
      return makeGeometry(disk.cylinders, disk.heads, disk.sectors, disk.sectorBytes,
                          GeometrySource::kSize);
    }
  }
  return std::nullopt;
}

bool hasBootSectorParameters(const std::uint8_t* head, std::size_t size) {
  return bootParameters(head, size).has_value();
}

std::optional<RawGeometry> bootSectorGeometry(const std::uint8_t* head, std::size_t size) {
  const std::optional<BootParameters> block = bootParameters(head, size);
  if (!block) return std::nullopt;
  // This can't be 0, since bootParameters() has checked both factors. The file's length isn't
  // looked at here, so a caller has to compare it with bytes() itself.
  const std::uint32_t perCylinder = block->sectorsPerTrack * block->heads;
  return makeGeometry(static_cast<int>(block->totalSectors / perCylinder),
                      static_cast<int>(block->heads), static_cast<int>(block->sectorsPerTrack),
                      static_cast<int>(block->sectorBytes), GeometrySource::kBootSector);
}

std::optional<RawGeometry> parseGeometry(const std::string& text) {
  long fields[4] = {};
  std::size_t at = 0;
  for (int field = 0; field < 4; ++field) {
    if (field > 0) {
      if (at >= text.size() || text[at] != '/') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    long value = 0;
    // Six digits at most keep the value below 1,000,000, so it can't overflow a long. A seventh
    // digit stays unread and then fails as a missing slash or as text after the last field.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6) {
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (at == start) return std::nullopt;
    fields[field] = value;
  }
  if (at != text.size()) return std::nullopt;
  const long cylinders = fields[0], heads = fields[1], sectors = fields[2], bytes = fields[3];
  // The fields' own ranges don't bound the product: 164 tracks of 255 sectors of 16,384 bytes pass
  // each of them and come to 685,178,880 bytes, so the total is tested as well.
  const bool fits = cylinders >= 1 && (heads == 1 || heads == 2) &&
                    cylinders * heads <= format::kTrackCount && sectors >= 1 && sectors <= 255 &&
                    bytes >= format::kSizeCodeZeroBytes && bytes <= 16384 &&
                    isPowerOfTwo(static_cast<std::uint32_t>(bytes)) &&
                    std::int64_t{cylinders} * heads * sectors * bytes <= kRawImageLimit;
  if (!fits) return std::nullopt;
  return makeGeometry(static_cast<int>(cylinders), static_cast<int>(heads),
                      static_cast<int>(sectors), static_cast<int>(bytes), GeometrySource::kGiven);
}

std::string geometryText(const RawGeometry& geometry) {
  return std::to_string(geometry.cylinders) + "/" + std::to_string(geometry.heads) + "/" +
         std::to_string(geometry.sectors) + "/" + std::to_string(geometry.sectorBytes);
}

std::string rawImageText(const RawGeometry& geometry) {
  const char* from = geometry.source == GeometrySource::kSize         ? "its size"
                     : geometry.source == GeometrySource::kBootSector ? "its boot sector"
                                                                      : "--geometry";
  return "raw sector image, geometry " + geometryText(geometry) + ", from " + from;
}

const char* rawSectorImageKind(std::int64_t fileSize) {
  for (const UsualDisk& disk : kUsualDisks) {
    if (disk.bytes == fileSize) return disk.looksLike;
  }
  return nullptr;
}

std::vector<std::uint8_t> d88FromRaw(const std::uint8_t* raw, std::size_t size,
                                     const RawGeometry& geometry) {
  const int tracks = geometry.cylinders * geometry.heads;
  // For 40/2/16/256 a record takes 16 + 256 = 272 bytes, a track 4,352, and the file 688 + 80 x
  // 4,352 = 348,848.
  const std::int64_t recordBytes = kSectorHeaderSize + geometry.sectorBytes;
  const std::int64_t trackBytes = recordBytes * geometry.sectors;
  const std::int64_t total = kDiskHeaderSize + trackBytes * tracks;
  // The vector starts as zeros, and fields not written below rely on that: the empty name, and
  // each record's density (MFM), deleted-data mark and status.
  std::vector<std::uint8_t> d88(static_cast<std::size_t>(total));
  std::uint8_t* header = d88.data();
  const auto put32 = [](std::uint8_t* at, std::uint32_t value) {
    // Lowest byte first, whatever the host's byte order: 348,848 is stored as B0 52 05 00.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  header[format::kMediaOffset] = static_cast<std::uint8_t>(geometry.mediaType);
  put32(header + format::kDiskSizeOffset, static_cast<std::uint32_t>(total));
  const int sizeCode = geometry.sizeCode();
  std::int64_t rawOffset = 0;
  for (int track = 0; track < tracks; ++track) {
    const std::int64_t trackOffset = kDiskHeaderSize + trackBytes * track;
    put32(header + format::kTrackTableOffset + 4 * track, static_cast<std::uint32_t>(trackOffset));
    for (int sector = 0; sector < geometry.sectors; ++sector) {
      std::uint8_t* record = d88.data() + trackOffset + recordBytes * sector;
      record[format::kIdOffset + 0] = static_cast<std::uint8_t>(track / geometry.heads);
      record[format::kIdOffset + 1] = static_cast<std::uint8_t>(track % geometry.heads);
      record[format::kIdOffset + 2] = static_cast<std::uint8_t>(sector + 1);
      record[format::kIdOffset + 3] = static_cast<std::uint8_t>(sizeCode);
      record[format::kCountOffset] = static_cast<std::uint8_t>(geometry.sectors);
      record[format::kDataLengthOffset] = static_cast<std::uint8_t>(geometry.sectorBytes);
      record[format::kDataLengthOffset + 1] = static_cast<std::uint8_t>(geometry.sectorBytes >> 8);
      // A sector that `raw` doesn't hold in full keeps its zeros but still gets its record, so the
      // track layout doesn't depend on `size`.
      if (rawOffset + geometry.sectorBytes <= static_cast<std::int64_t>(size)) {
        std::memcpy(record + kSectorHeaderSize, raw + rawOffset,
                    static_cast<std::size_t>(geometry.sectorBytes));
      }
      rawOffset += geometry.sectorBytes;
    }
  }
  return d88;
}

bool openRawImage(D88Image& file, const RawGeometry& geometry, std::vector<std::uint8_t>* storage,
                  D88Image* disk) {
  const std::int64_t bytes = geometry.bytes();
  // The limit also keeps the cast to int in the read below in range. A file longer than the
  // geometry passes, and its extra bytes are ignored.
  if (bytes > kRawImageLimit || file.fileSize() < bytes) return false;
  // Bytes already in memory are converted in place; otherwise `read` holds them until the
  // conversion is done.
  const std::uint8_t* raw = file.fileMemory();
  std::vector<std::uint8_t> read;
  if (raw == nullptr) {
    read.resize(static_cast<std::size_t>(bytes));
    if (file.readFileBytes(0, read.data(), static_cast<int>(bytes)) != bytes) return false;
    raw = read.data();
  }
  *storage = d88FromRaw(raw, static_cast<std::size_t>(bytes), geometry);
  // By now the sectors are copied into `storage`, so `disk` may be `file` itself: nothing here
  // needs the old source once it is reopened.
  return disk->openBytes(storage->data(), storage->size());
}

}  // namespace d88
