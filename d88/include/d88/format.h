// The D88 file format: where each field of a disk header and of a sector
// record lies, and what the values of its flag bytes mean. Written once, for
// the reader, the inspector, the page and the tests' image builder.
//
// A D88 file holds one or more disks one after another. Each disk starts with
// a 688-byte header:
//
//   0x00  17 bytes  the name, Shift_JIS, ended by a zero byte
//   0x11   9 bytes  reserved
//   0x1A   1 byte   write protection (writers store 0x10; any value but 0
//                   is read as protected)
//   0x1B   1 byte   media type (0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1D, 0x40 1DD)
//   0x1C   4 bytes  the disk's size in bytes, header included
//   0x20 164 x 4    each track's offset from the disk's start, 0 for none
//
// (some writers leave room for 160 tracks only, so that the first track
// starts at 672; others set byte 0x11 to 0x10 and follow the table with a
// second one of 164 offsets of raw tracks at 0x2B0, so that the first track
// starts at 0x540; some write 0xFFFFFFFF for an unused entry instead of 0).
// All numbers are little-endian. A track is a run of sector
// records, each a 16-byte header followed by its data:
//
//   0  C, H, R, N  the sector's identifier, one byte each
//   4  2 bytes     the number of records in the track
//   6  1 byte      density (0x00 MFM, 0x40 FM)
//   7  1 byte      the deleted-data mark (0x10; 0x00 for none)
//   8  1 byte      the controller's status when the disk was read
//   9  5 bytes     reserved (0x0D, the last, is taken by some writers of
//                  1.44 MB disks to tell 300 rpm from 360 rpm)
//   14 2 bytes     the number of data bytes that follow
//
// (an old converter wrote the record count with its two bytes swapped, so
// that 16 records count 0x1000).
//
// D88 stores no checksum of a sector's data: a byte changed inside a sector
// can't be seen.

#ifndef D88_FORMAT_H_
#define D88_FORMAT_H_

#include <string>

namespace d88::format {

// The disk header.
constexpr int kDiskHeaderSize = 688;
constexpr int kNameOffset = 0x00;
constexpr int kNameFieldSize = 17;  // the name and its terminating zero
constexpr int kNameSize = 16;       // the longest name a writer stores
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kMediaOffset = 0x1B;
constexpr int kDiskSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;
constexpr int kTrackCount = 164;
// The header of the writers that keep a table of 160 tracks.
constexpr int kShortHeaderSize = 672;
constexpr int kShortHeaderTracks = 160;
// The header of the writers that add a table of raw-track offsets: byte
// 0x11 (the first reserved byte) holds 0x10, the second table of 164
// entries lies at 0x2B0, and the track data starts after it, at 0x540.
constexpr int kRawTableFlagOffset = 0x11;
constexpr int kRawTableFlag = 0x10;
constexpr int kRawTrackTableOffset = 0x2B0;
constexpr int kRawTableHeaderSize = kRawTrackTableOffset + 4 * kTrackCount;  // 0x540
// The value some writers store in the entry of a track they don't have,
// meant as 0.
constexpr unsigned kUnusedEntryAllOnes = 0xFFFFFFFFu;

// The sector record's header.
constexpr int kSectorHeaderSize = 16;
constexpr int kIdOffset = 0;  // C, H, R, N, one byte each
constexpr int kCountOffset = 4;
constexpr int kDensityOffset = 6;
constexpr int kDeletedOffset = 7;
constexpr int kStatusOffset = 8;
// The reserved byte that some writers of 1.44 MB disks use as a flag for
// the disk's speed, 300 rpm rather than 360.
constexpr int kRpmFlagOffset = 0x0D;
constexpr int kDataLengthOffset = 14;

// A sector of size code N holds this many bytes shifted left by N.
constexpr int kSizeCodeZeroBytes = 128;

// The size code of a sector of `bytes` bytes, a power of two from 128 on:
// the least N whose sector holds that many.
constexpr int sizeCodeOf(int bytes) {
  int code = 0;
  while ((kSizeCodeZeroBytes << code) < bytes) ++code;
  return code;
}

// Density: FM (single density) is 0x40; 0x00 is MFM (double density).
constexpr int kFmDensity = 0x40;
// The deleted-data mark: writers store 0x10; any value but 0 is read as the
// mark.
constexpr int kDeletedMark = 0x10;
constexpr bool hasDeletedMark(int deleted) { return deleted != 0; }

// The status byte, as the floppy controller reported the sector.
constexpr int kStatusDeletedData = 0x10;  // read cleanly, with the deleted-data mark
constexpr int kStatusIdCrcError = 0xA0;
constexpr int kStatusDataCrcError = 0xB0;
constexpr int kStatusNoAddressMark = 0xE0;
constexpr int kStatusNoDataMark = 0xF0;

// A CRC error in the sector's identifier or its data.
constexpr bool isCrcErrorStatus(int status) {
  return status == kStatusIdCrcError || status == kStatusDataCrcError;
}
// A missing address or data mark.
constexpr bool isMissingMarkStatus(int status) {
  return status == kStatusNoAddressMark || status == kStatusNoDataMark;
}
// The controller didn't read the sector cleanly: either of the above.
constexpr bool isReadErrorStatus(int status) {
  return isCrcErrorStatus(status) || isMissingMarkStatus(status);
}
// Any status but a clean read, with or without the deleted-data mark.
constexpr bool isBadStatus(int status) { return status != 0 && status != kStatusDeletedData; }

// The media type byte.
constexpr int kMedia2D = 0x00;
constexpr int kMedia2DD = 0x10;
constexpr int kMedia2HD = 0x20;
constexpr int kMedia1D = 0x30;
constexpr int kMedia1DD = 0x40;

// The media type's name ("2D", "2DD", "2HD", "1D", "1DD"), or "" for a value
// no writer uses.
constexpr const char* mediaTypeName(int mediaType) {
  switch (mediaType) {
    case kMedia2D:
      return "2D";
    case kMedia2DD:
      return "2DD";
    case kMedia2HD:
      return "2HD";
    case kMedia1D:
      return "1D";
    case kMedia1DD:
      return "1DD";
    default:
      return "";
  }
}

// A byte as the format's descriptions write it: "0x0A".
inline std::string hexByte(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// The media byte as "2D (0x00)", or the byte alone for a value no writer
// uses.
inline std::string mediaText(int mediaType) {
  const std::string name = mediaTypeName(mediaType);
  return name.empty() ? hexByte(mediaType) : name + " (" + hexByte(mediaType) + ")";
}

}  // namespace d88::format

#endif  // D88_FORMAT_H_
