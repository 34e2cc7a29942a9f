// What d88info finds out about each disk of an image: its header, the
// records of each track as the sector search sees them, the layout they
// make, every place where the file and its headers disagree (findings), and
// whether d88cut would recognise the disk and what it would cut from it. The
// facts come from the reader's own walks and from the reads d88cut makes, so
// they match what it does.

#ifndef INFO_DISK_REPORT_H_
#define INFO_DISK_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "info/fingerprint.h"
#include "tool/run_reader.h"

// A sector of size code n holds this many bytes shifted left by n.
constexpr int kSizeCodeZeroBytes = 128;

// One disagreement between the file and its headers. `disk` and `track` are
// -1 where they don't apply.
struct Finding {
  std::string code;
  int disk = -1;
  int track = -1;
  std::string message;
};

// The records of one present track, summed up.
struct TrackSummary {
  int track = 0;
  TrackEnd end = TrackEnd::kAbsent;
  int records = 0;  // records the walk visited
  bool formatted() const { return records > 0; }
  int statedCount = 0;        // the first record's count
  bool countsDiffer = false;  // the records disagree on the count
  int deleted = 0, crcErrors = 0, missingMarks = 0, otherStatus = 0;
  int truncated = 0;       // records whose data the end of the file cuts short
  int lengthMismatch = 0;  // records whose data length isn't 128 << N
  int duplicates = 0;      // records with the identifier of an earlier one
  int fmRecords = 0;
  std::int64_t dataBytes = 0;  // the data lengths, summed
  int firstC = 0, firstH = 0;  // the first record's cylinder and head
  int commonN = 0;             // the most common size code
};

// What the tracks' records say about the disk, by their most common values.
struct DiskGeometry {
  int cylinders = 0, heads = 0, sectorsPerTrack = 0, sectorBytes = 0;
  std::string encoding;  // "MFM", "FM", "mixed", or empty with no records
  int formattedTracks = 0, unformattedTracks = 0;
  std::string inferredMedia;  // "2D", "2DD", "2HD", "1D", "1DD", or empty
};

// How much of one output of the extraction plan a disk supplies.
struct OutputVerdict {
  std::string name;
  int length = 0;            // bytes of the output file
  int supplied = 0;          // bytes of it that records supply; d88cut writes zeros for the rest
  std::vector<RunGap> gaps;  // the run's sectors that are missing or short
  int readErrorSectors = 0;
};

struct DiskReport {
  int index = 0;
  int fileOffset = 0;
  // False when the header could not be read again; nothing below is known.
  bool headerRead = false;
  std::string name;       // the reader's name: up to 16 bytes before the first zero
  std::string nameBytes;  // the whole name field up to its first zero, 17 bytes at most
  int mediaType = 0;
  std::uint32_t sizeField = 0;
  bool writeProtected = false;
  int presentTracks = 0;
  std::vector<TrackSummary> tracks;  // every present track, in index order
  DiskGeometry layout;
  bool systemDisk = false;
  // When it isn't: "no-boot-sector", "boot-sector-short" or "label-differs",
  // and bytes 1..17 of the boot sector as far as it has them.
  std::string systemDiskReason;
  std::string bootLabelBytes;
  std::vector<OutputVerdict> outputs;  // for a system disk, in the plan's order
  std::vector<Finding> findings;
  DiskFingerprint fingerprint;
  // A system disk every output of which its records supply in full.
  bool cutsCompletely() const;
};

// Reports disk `index` of `image`, which must be open, and leaves it
// selected. Sets the image's sector range to the extraction plan's.
DiskReport inspectDisk(D88Image& image, int index);

// The findings about the chain as a whole: more disks than are looked at,
// bytes after the last disk. `lastDisk` is the report of the last disk.
std::vector<Finding> chainFindings(const D88Image& image, const DiskReport* lastDisk);

// The records of track `track` of the selected disk, as the walk finds them.
std::vector<TrackRecord> trackRecords(D88Image& image, int track);

// The media type's name: "2D", "2DD", "2HD", "1D" or "1DD"; empty for any
// other value.
std::string mediaTypeName(int mediaType);

#endif  // INFO_DISK_REPORT_H_
