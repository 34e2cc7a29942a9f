// What d88info finds out about each disk of an image: its header, the
// records of each track as the sector search sees them, the layout they
// make, every place where the file and its headers disagree (findings), and
// whether d88cut would recognise the disk and what it would cut from it. The
// facts come from the reader's own walks and from the reads d88cut makes, so
// they match what it does.

#ifndef INSPECT_DISK_REPORT_H_
#define INSPECT_DISK_REPORT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/format.h"
#include "d88/raw_image.h"
#include "inspect/disk_files.h"
#include "inspect/disk_records.h"
#include "inspect/findings.h"
#include "inspect/fingerprint.h"
#include "inspect/identify.h"
#include "inspect/path_tallies.h"
#include "inspect/record_counts.h"
#include "plan/extraction_plan.h"
#include "plan/run_reader.h"

using d88::format::kSizeCodeZeroBytes;

// What a track of the table holds. A table entry that leaves no room for a
// record header inside the disk (some writers fill unused entries with the
// disk's size) is no track at all and has no summary.
enum class TrackState {
  kFormatted,    // the walk visits at least one record
  kUnformatted,  // the first record counts 0
  kMissing,      // the track starts where the file has ended
};

// The records of one track of the table, summed up.
struct TrackSummary {
  int track = 0;
  std::int64_t start = 0;  // the file offset of its first record
  // An earlier track that starts where this one does, and so has the same
  // records; -1 when there is none. Its records are walked once, for both.
  int sameAs = -1;
  d88::TrackEnd end = d88::TrackEnd::kAbsent;
  TrackState state = TrackState::kMissing;
  int records = 0;  // records the walk visited
  bool formatted() const { return state == TrackState::kFormatted; }
  // Records that the count promises but the file, cut short, doesn't hold.
  int missingRecords() const;
  std::int64_t recordsEnd = 0;  // the file offset after the last record's data, within the file
  int statedCount = 0;          // the first record's count, as its writer meant it
  // The count the records store when it is read as one whose two bytes an
  // old converter swapped (statedCount is then the count meant); 0 otherwise.
  int swappedCount = 0;
  RecordCounts counts;  // of the walk's records
  // The records disagree on the count.
  bool countsDiffer() const { return counts.countChanges > 0; }
  int duplicates = 0;            // records with the identifier of an earlier one
  int commonC = 0, commonH = 0;  // the most common cylinder and head of the records
  int commonN = 0;               // the most common size code
};

// How the disk is laid out. Cylinders and heads come from the track indices
// that hold formatted tracks (cylinder = index / 2, head = index mod 2, or,
// where most tracks' records say so, one head with cylinder = index); the
// records' own C and H only decide between the two. Sectors per track and
// their size are the most common ones. A filler track (the last, alone on a
// cylinder beyond the others, all its records deleted, as PC-88VA disks
// carry one at index 160) is formatted but no part of the layout.
struct DiskGeometry {
  int cylinders = 0, heads = 0, sectorsPerTrack = 0, sectorBytes = 0;
  bool oneTrackPerIndex = false;  // one head, a cylinder per track index
  std::string encoding;           // "MFM", "FM", "mixed", or empty with no records
  int formattedTracks = 0, unformattedTracks = 0, missingTracks = 0;
  // "2D", "2DD", "2HD", "1D", "1DD", or empty: with no formatted track, or
  // with one only (onlyTrack) that holds too few bytes to be of a 2HD disk,
  // since one track can't tell one side from two nor 40 cylinders from 80.
  std::string inferredMedia;
  int onlyTrack = -1;    // the one track of the layout when it has one only (0: a boot track)
  int fillerTrack = -1;  // the filler track, or -1
};

// "40 cylinders, 2 heads, 16 x 256 bytes"; for a layout of one track, "a
// boot track only (track 0), 16 x 256 bytes" or "track 5 only, ...".
std::string layoutShape(const DiskGeometry& layout);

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
  // For the disk of a raw sector image: its geometry. The header fields
  // below are then those of the D88 disk that holds its sectors, and the
  // stored checksums are the file's.
  std::optional<d88::RawGeometry> raw;
  int fileOffset = 0;
  // False when the header could not be read again; nothing below is known.
  bool headerRead = false;
  std::string name;       // the reader's name: up to 16 bytes before the first zero
  std::string nameBytes;  // the whole name field up to its first zero, 17 bytes at most
  int mediaType = 0;
  std::uint32_t sizeField = 0;
  bool writeProtected = false;
  int presentTracks = 0;             // tracks of the table: formatted, unformatted or missing
  int unusedEntries = 0;             // table entries at the disk's end, or 0xFFFFFFFF: no track
  std::vector<TrackSummary> tracks;  // every track of the table, in index order
  // The file offset where the disk ends as found: where its size field says,
  // or where its last record ends when that is later on the chain's last
  // disk, or the end of the file for a size field below 688; never past the
  // end of the file. The stored checksums cover the disk's bytes up to it.
  std::int64_t spanEnd = 0;
  DiskGeometry layout;
  bool systemDisk = false;
  // When it isn't: "no-boot-sector", "boot-sector-short" or "label-differs",
  // and bytes 1..17 of the boot sector as far as it has them.
  std::string systemDiskReason;
  std::string bootLabelBytes;
  int bootSectorOtherN = -1;  // no-boot-sector: the N of track 0's C 0 H 0 R 1, if it has one
  std::vector<OutputVerdict> outputs;  // for a system disk, in the plan's order
  std::vector<Finding> findings;
  DiskFingerprint fingerprint;  // contentSha256 empty when no track is formatted
  // The files of its file system, where they were asked for and one is
  // recognised; else null.
  std::shared_ptr<const DiskFiles> files;
  // With dat files given: the entries that know the disk by its bytes
  // (where they aren't the whole file's) or its content.
  std::vector<KnownAs> known;
  // The records of the tracks' walks, which every form of the listing shows
  // from; null when the header could not be read.
  std::shared_ptr<const DiskRecords> records;
  // A system disk every output of which its records supply in full.
  bool cutsCompletely() const;
};

// Which fingerprints inspectDisk() computes: all three, or the content's
// only, for a caller that shows neither the CRC-32 nor the SHA-1 (they are
// then left empty), which spares a pass over the disk's bytes, or none, for
// a caller that uses none (d88edit repair), which spares another.
enum class Fingerprints { kAll, kContentOnly, kNone };

// The room an inspection works in, kept by its caller so that a chain of
// disks doesn't allocate it again for each. What it holds between
// inspections is of no matter; two inspections at once need one each.
struct InspectScratch {
  // Every read goes through one buffer as large as d88cut's, so that a
  // disk's verdict comes from exactly the reads d88cut makes. It is left
  // unset, so that only the pages the reads reach are touched.
  std::unique_ptr<std::uint8_t[]> buffer{new std::uint8_t[kTransferBufferSize]};
  PathTallies tallies;
};

// Reports disk `index` of `image`, which must be open, and leaves it
// selected. Sets the image's sector range to the extraction plan's. Holds
// no state of its own: inspections of different images may run at once,
// each with its own scratch.
DiskReport inspectDisk(d88::D88Image& image, int index, InspectScratch& scratch,
                       Fingerprints fingerprints = Fingerprints::kAll);
// The same with a scratch of its own, for one disk.
DiskReport inspectDisk(d88::D88Image& image, int index,
                       Fingerprints fingerprints = Fingerprints::kAll);

// The summary of track `track` in `disk`, or nullptr when it is no track of
// the table (absent, unused, or outside the disk).
const TrackSummary* findTrack(const DiskReport& disk, int track);

// The findings about the chain as a whole: more disks than are looked at,
// bytes after the last disk. `lastDisk` is the report of the last disk.
std::vector<Finding> chainFindings(const d88::D88Image& image, const DiskReport* lastDisk);

// The identifier C H R N of `record` as one number: two records of a track
// with the same number are duplicates.
inline std::uint32_t recordId(const d88::TrackRecord& record) {
  return static_cast<std::uint32_t>(record.c) << 24 | static_cast<std::uint32_t>(record.h) << 16 |
         static_cast<std::uint32_t>(record.r) << 8 | static_cast<std::uint32_t>(record.n);
}

#endif  // INSPECT_DISK_REPORT_H_
