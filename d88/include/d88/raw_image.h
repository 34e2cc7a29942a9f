// Raw sector images: files that hold a disk's sectors one after another and
// nothing else, no header and no identifiers. The sectors run in order of
// cylinder, then head, then sector number, each track holding the same
// number of sectors of one size, so the file's length and the disk's
// geometry (cylinders, heads, sectors per track, bytes per sector) fix
// where each sector lies.
//
// The geometry comes from the first of these that tells it:
//   - a geometry the user gives (any size it describes exactly);
//   - the BIOS parameter block of a FAT boot sector (MS-DOS, MSX-DOS,
//     PC-98, FM Towns, Human68k write one): a jump instruction (0xEB or
//     0xE9; "IPL4" on FM Towns) at byte 0, then at 0x0B bytes per sector, at 0x18 sectors per
//     track, at 0x1A heads and at 0x13 the total of sectors, when they
//     describe the file's length exactly;
//   - the file's length, from the table of the usual disks below.
// A raw image is read as the D88 disk that holds the same sectors under the
// identifiers its place implies: C the cylinder, H the head, R 1 up to the
// sectors per track, N from the sector size, every sector MFM, read cleanly
// (status 0) and without the deleted-data mark.

#ifndef D88_RAW_IMAGE_H_
#define D88_RAW_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"

namespace d88 {

// Where a raw image's geometry came from.
enum class GeometrySource {
  kSize,        // the file's length, from the table of the usual disks
  kBootSector,  // the BIOS parameter block of its FAT boot sector
  kGiven,       // the user
};

struct RawGeometry {
  int cylinders = 0, heads = 0, sectors = 0, sectorBytes = 0;
  int mediaType = 0;  // the D88 media byte of such a disk
  GeometrySource source = GeometrySource::kSize;

  // The length of a raw image of this geometry.
  std::int64_t bytes() const;
  // The size code N of its sectors: sectorBytes = 128 << N.
  int sizeCode() const;
};

// The most bytes a raw image may hold: the largest geometry the table names
// is below 2 MiB; one given by the user may be larger, up to this.
constexpr std::int64_t kRawImageLimit = 64 * 1024 * 1024;

// The geometry of the usual disk whose raw image is `fileSize` bytes long,
// or none. Where two disks share a length (327,680 bytes are 40 x 2 x 16 x
// 256 and 40 x 2 x 8 x 512), the table holds the one of the 8-bit machines
// whose D88 images this project reads; a boot sector or the user tells the
// other.
std::optional<RawGeometry> geometryOfSize(std::int64_t fileSize);

// The BIOS parameter block of a FAT boot sector: the fields from byte 0x0B
// that say how the disk is laid out.
struct BootParameters {
  std::uint32_t sectorBytes = 0;        // 0x0B
  std::uint32_t sectorsPerCluster = 0;  // 0x0D
  std::uint32_t reservedSectors = 0;    // 0x0E: the boot sector and any before the FATs
  std::uint32_t fats = 0;               // 0x10: copies of the FAT
  std::uint32_t rootEntries = 0;        // 0x11: 32-byte entries of the root folder
  std::uint32_t totalSectors = 0;       // 0x13
  std::uint32_t mediaDescriptor = 0;    // 0x15: 0xF0..0xFF
  std::uint32_t sectorsPerFat = 0;      // 0x16
  std::uint32_t sectorsPerTrack = 0;    // 0x18
  std::uint32_t heads = 0;              // 0x1A
};

// The parameter block of the boot sector whose first `size` bytes are at
// `head`, or none when it holds none: a jump at byte 0 (0xEB or 0xE9; FM
// Towns writes "IPL4" there, its jump after it) and fields that agree
// with each other (sector size 128..1024 bytes, a power of two of sectors
// per cluster, 1 or 2 FATs, reserved sectors, root entries, 1..63 sectors
// per track, 1 or 2 heads, a total of whole cylinders, at most 85).
std::optional<BootParameters> bootParameters(const std::uint8_t* head, std::size_t size);

// Whether `head` begins with a FAT boot sector: bootParameters() has it.
bool hasBootSectorParameters(const std::uint8_t* head, std::size_t size);

// The geometry that the boot sector at `head` describes (see above), or
// none when it holds no parameter block.
std::optional<RawGeometry> bootSectorGeometry(const std::uint8_t* head, std::size_t size);

// The geometry written "C/H/S/BYTES" (cylinders, heads, sectors per track,
// bytes per sector: 40/2/16/256), or none when `text` isn't one: 1 or 2
// heads, at most 164 tracks, 1..255 sectors, 128..16384 bytes (a power of
// two), at most kRawImageLimit bytes in all.
std::optional<RawGeometry> parseGeometry(const std::string& text);

// "40/2/16/256".
std::string geometryText(const RawGeometry& geometry);

// What a raw image of `geometry` is, for the forms and the tools' first
// lines: "raw sector image, geometry 40/2/16/256, from its size".
std::string rawImageText(const RawGeometry& geometry);

// What a file of `fileSize` bytes looks like when it is of a size the table
// names ("a raw sector image of a 2D disk"), or nullptr.
const char* rawSectorImageKind(std::int64_t fileSize);

// The D88 file of one disk that holds the sectors of the raw image at `raw`
// (`size` bytes, at least geometry.bytes() of them) under the identifiers
// their places imply (see above): a 688-byte header with an empty name, the
// geometry's media byte and a true size field, then each track in order;
// track index cylinder x heads + head.
std::vector<std::uint8_t> d88FromRaw(const std::uint8_t* raw, std::size_t size,
                                     const RawGeometry& geometry);

// Reads the raw image open in `file` (of `geometry`, which its length must
// fit) into `storage` as the D88 file d88FromRaw() makes, and opens `disk`
// on it; `storage` must outlive the use of `disk`, which may be `file`
// itself. False when the file can't be read in full.
bool openRawImage(D88Image& file, const RawGeometry& geometry, std::vector<std::uint8_t>* storage,
                  D88Image* disk);

}  // namespace d88

#endif  // D88_RAW_IMAGE_H_
