// Fingerprints of a disk, to tell whether two images hold the same disk.
//
// `crc32` and `sha1` cover the disk's bytes as stored: from its offset to
// where the disk ends as found (its size field, or its last record or the end
// of the file where the size field falls short), never past the end of the
// file. For a file of one disk they are the whole file's checksums.
//
// `contentSha256` covers what the disk holds, whatever its header (name,
// reserved bytes, write protection, media byte, size field, track table) and
// the order of the records on a track. It is the SHA-256 of this sequence:
// for each formatted track of the table (one whose walk visits at least one
// record; not an entry at the disk's end, nor entries 160..163 of a 672-byte
// header), in index order,
//   1 byte   the track index
//   4 bytes  the number of records the walk visits, little-endian
//   32 bytes the SHA-256 of the track's records: for each of them, sorted by
//            C, H, R, N (ties in file order),
//              4 bytes  C, H, R, N
//              1 byte   the deleted-data mark, as stored (byte 7 of the header)
//              2 bytes  the number of data bytes that follow, little-endian:
//                       the data length, or fewer where the file ends inside
//                       the data
//              the data bytes.
// A track whose walk is more than one stretch (info/disk_records.h: another
// walk starts, ends or joins it inside it) has in place of those 32 bytes
// the SHA-256 of the parts of its walk as d88info -s lists them, in walk
// order: for a stretch listed at this track,
//     1 byte   0
//     4 bytes  its number of records, little-endian
//     32 bytes the SHA-256 of its records, sorted and written as above;
//   for records named from an earlier track's walk,
//     1 byte   1
//     1 byte   that track's index
//     4 bytes  the place of the first of them in that walk, from 0
//     4 bytes  how many they are, both little-endian.
// Absent, unused, missing and unformatted tracks add nothing. A disk without
// a formatted track has no content fingerprint. Tracks that start at one
// place have the same records, which are hashed once.

#ifndef INSPECT_FINGERPRINT_H_
#define INSPECT_FINGERPRINT_H_

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "d88/d88_image.h"

struct DiskFingerprint {
  std::string crc32;          // 8 lower-case hex digits (the CRC-32 of zlib and zip)
  std::string sha1;           // 40 hex digits
  std::string contentSha256;  // 64 hex digits; empty for a disk with nothing on it
};

struct DiskRecords;
struct TrackSummary;

// Starts the CRC-32 and SHA-1 of the `bytes` bytes of `image` from
// `fileOffset`; get() gives a fingerprint with those two set.
// When the image is in memory the work runs on a thread of its own, beside
// whatever else is done with `image`; otherwise it runs in get(), which then
// reads through `image`.
std::future<DiskFingerprint> startStoredChecksums(d88::D88Image& image, std::int64_t fileOffset,
                                                  std::int64_t bytes);

class Digest;

// The size and the hashes of a run of stored bytes, as dat files give them.
struct StoredHashes {
  std::int64_t size = 0;
  std::string crc32, md5, sha1;  // lower-case hex
};

// The hashes of the `bytes` bytes of `image` from `fileOffset`, those the
// file holds.
StoredHashes storedHashes(d88::D88Image& image, std::int64_t fileOffset, std::int64_t bytes);

// Adds the `bytes` bytes of `image` from `fileOffset` to `digest`, those
// the file holds.
void addStoredBytes(Digest& digest, d88::D88Image& image, std::int64_t fileOffset,
                    std::int64_t bytes);

// The content fingerprint of the disk selected in `image`, whose tracks are
// `tracks` and their records `records`; empty when none of them is
// formatted.
std::string contentSha256(d88::D88Image& image, const DiskRecords& records,
                          const std::vector<TrackSummary>& tracks);

#endif  // INSPECT_FINGERPRINT_H_
