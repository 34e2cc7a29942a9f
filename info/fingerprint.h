// Fingerprints of a disk, to tell whether two images hold the same disk.
//
// `crc32` and `sha1` cover the disk's bytes as stored: from its offset, as
// many bytes as its size field says, cut at the end of the file. For a file
// of one disk they are the whole file's checksums.
//
// `contentSha256` covers what the disk holds, whatever its header (name,
// reserved bytes, write protection, media byte, size field, track table) and
// the order of the records on a track. It is the SHA-256 of this sequence:
// for each track index 0..163 whose walk visits at least one record, in
// index order,
//   1 byte   the track index
//   2 bytes  the number of records the walk visits, little-endian
//   then for each of those records, sorted by C, H, R, N (ties in file order):
//   4 bytes  C, H, R, N
//   1 byte   the deleted-data mark, as stored (byte 7 of the record header)
//   2 bytes  the number of data bytes that follow, little-endian: the data
//            length, or fewer where the file ends inside the data
//   the data bytes.
// Absent and unformatted tracks add nothing.

#ifndef INFO_FINGERPRINT_H_
#define INFO_FINGERPRINT_H_

#include <cstdint>
#include <future>
#include <string>

#include "d88/d88_image.h"

struct DiskFingerprint {
  std::string crc32;          // 8 lower-case hex digits (the CRC-32 of zlib and zip)
  std::string sha1;           // 40 hex digits
  std::string contentSha256;  // 64 hex digits
};

// Starts the CRC-32 and SHA-1 of the disk of `image` at `fileOffset` whose
// size field is `sizeField`; get() gives a fingerprint with those two set.
// When the image is in memory the work runs on a thread of its own, beside
// whatever else is done with `image`; otherwise it runs in get(), which then
// reads through `image`.
std::future<DiskFingerprint> startStoredChecksums(D88Image& image, std::int64_t fileOffset,
                                                  std::uint32_t sizeField);

// The content fingerprint of the disk selected in `image`.
std::string contentSha256(D88Image& image);

#endif  // INFO_FINGERPRINT_H_
