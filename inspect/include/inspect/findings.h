// The findings d88info makes: each a place where the file and its headers
// disagree, or where the file isn't what a reader of D88 images expects.
// Every code, its weight and its sentence are written here and nowhere
// else. Facts about single tracks are collected first and then told once
// per cause: "tracks 46 to 79 (34): their offsets point past the end of the
// file", not a line per track.

#ifndef INSPECT_FINDINGS_H_
#define INSPECT_FINDINGS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The codes, heaviest first: a disk's findings are listed in this order.
enum class FindingCode {
  kNotAnImage,         // the file holds no D88 disk
  kFileChanged,        // the file's size or time changed while it was read
  kDiskTruncated,      // the file ends before the size field says the disk does
  kSizeFieldInvalid,   // a size field below the header's size
  kSizeFieldTooLarge,  // a size field of 2^31 or more: no track can be reached
  kSizeFieldShort,     // a record runs past the end the size field gives
  kShortHeader,        // a 672-byte header with a 160-entry table
  kTrackOutsideDisk,   // a table entry pointing outside the disk
  kRecordLimit,        // tracks cut short where the disk's walks reached the most records read
  kMediaMismatch,      // the media byte and the tracks' layout disagree
  kFmOverfull,         // FM tracks holding more than an FM track of the media carries
  kIdMismatch,         // a track's records name another cylinder or head
  kCountMismatch,      // the records' count and the records found disagree
  kRecordTruncated,    // a record's data cut short by the end of the file
  kLengthMismatch,     // a data length other than 128 << N
  kDuplicateSector,    // a record with the C H R N of an earlier one
  kCrcError,           // status 0xA0 or 0xB0
  kMissingMark,        // status 0xE0 or 0xF0
  kDeletedData,        // the deleted-data mark
  kFillerTrack,        // a lone track of deleted records beyond the disk's cylinders
  kCountSwapped,       // a record count with its two bytes swapped (0x1000 for 16)
  kUnusedAllOnes,      // unused table entries written as 0xFFFFFFFF
  kRawTrackTable,      // byte 0x11 0x10: a table of raw tracks at 0x2B0, data at 0x540
  kRpmFlag,            // record byte 0x0D set as the 300/360 rpm flag of a 1.44 MB disk
  kMoreDisks,          // more than 64 disks
  kTrailingBytes,      // bytes after the last disk that are no disk
  kArchiveDamaged,     // an archive that can't be read on
  kMemberTooLarge,     // an archive's image member over the member limit
  kMemberEncrypted,    // an archive's encrypted member, not read
  kDecoderMemory,      // a decompressor that asked for more memory than the bound
  kDecompressedLimit,  // an archive that would decompress past the bound
  kFileSystemDamaged,  // a disk's file system, or files of it, can't be read whole
};

// The code as the listing and JSON write it: "disk-truncated", ... The
// words are made here only.
const char* findingCodeName(FindingCode code);

// One finding. `disk` is -1 for a finding about the file as a whole; the
// track fields are -1 (and 0) where no track is concerned.
struct Finding {
  FindingCode code = FindingCode::kNotAnImage;  // its words: findingCodeName(code)
  int disk = -1;
  int track = -1;      // the first track concerned
  int lastTrack = -1;  // the last track concerned, track itself when one
  int trackCount = 0;  // the tracks concerned
  std::string message;
  std::string looksLike;  // not-an-image: what the file looks like, if known
};

// Where a table entry points, when it points outside its disk.
enum class OutsideDisk { kIntoHeader, kPastSizeField, kPastFileEnd };

// Collects the findings of one disk and tells each cause once.
class DiskFindings {
 public:
  explicit DiskFindings(int disk) : disk(disk) {}

  // Facts about one track. `records` counts the records concerned.
  void trackOutsideDisk(int track, std::uint32_t entry, OutsideDisk where, std::uint32_t sizeField);
  void idMismatch(int track, int c, int h, int wantedC, int wantedH);
  void countDisagrees(int track);
  void fewerRecordsThanCounted(int track, int counted, int found);
  // `records` records of `track` that `code` concerns: record-truncated,
  // length-mismatch, duplicate-sector, crc-error, missing-mark or
  // deleted-data.
  void records(FindingCode code, int track, std::int64_t records);
  // `track`, marked FM, holds `bytes` of data (with the marks and CRCs of
  // its records), more than the `capacity` that an FM track of the disk's
  // media, `media`, carries in a turn.
  void fmOverfull(int track, std::int64_t bytes, int capacity, const std::string& media);
  // `track` (C `c` H `h`), of `records` records of `sectorBytes` bytes, each
  // with the deleted-data mark, lies beyond the disk's `cylinders`.
  void fillerTrack(int track, int c, int h, int records, int sectorBytes, int cylinders);
  // `track`'s records state the count `stored`, whose two bytes swapped
  // give `meant`, as which it is read.
  void countSwapped(int track, int stored, int meant);
  // The table entry of `track` is 0xFFFFFFFF, read as unused.
  void unusedAllOnes(int track);
  // `track`'s walk ends where the disk's walks reached the most records
  // that are read of one disk (d88::SharedWalks::kMostRecords).
  void recordLimit(int track);
  // `track`'s records hold `value` at byte 0x0D, the rpm flag of a 1.44 MB
  // disk.
  void rpmFlag(int track, int value);

  // Facts about the disk as a whole.
  void diskTruncated(std::uint32_t sizeField, std::int64_t bytesHeld, int firstMissing,
                     int lastMissing, int missingTracks);
  void sizeFieldInvalid(std::uint32_t sizeField, std::int64_t assumedBytes);
  void sizeFieldTooLarge(std::uint32_t sizeField);
  void sizeFieldShort(std::uint32_t sizeField, std::int64_t bytesShort);
  void shortHeader();
  void rawTrackTable();
  void mediaMismatch(const std::string& stated, const std::string& inferred,
                     const std::string& layout);

  // The findings, one per cause, heaviest first; tracks in index order.
  std::vector<Finding> finish() const;

 private:
  struct TrackFact {
    FindingCode code;
    int cause;  // facts of one code and cause are one finding
    int track;
    std::int64_t records;
    std::string detail;       // the track's own words, for a finding of one track
    std::string groupDetail;  // the words that hold for every track of the cause
  };
  void addTrack(FindingCode code, int cause, int track, std::int64_t records,
                std::string detail = "", std::string groupDetail = "");
  // Whether a fact of `code` and `cause` about `track` needs its words:
  // only the lowest track's of a finding are told.
  bool wordsNeeded(FindingCode code, int cause, int track) const;
  void addDisk(FindingCode code, std::string message);

  int disk;
  std::vector<TrackFact> facts;
  std::map<std::pair<FindingCode, int>, int> lowestTrack;  // of the facts of each code and cause
  std::vector<Finding> diskFacts;
};

// Findings about the file as a whole.
Finding notAnImageFinding(const std::string& why, const std::string& looksLike);
Finding fileChangedFinding();
Finding moreDisksFinding(std::int64_t moreBytes, std::int64_t fromOffset);
Finding trailingBytesFinding(std::int64_t bytes, std::int64_t fromOffset);
// Findings about an archive that holds images: where its reading stopped
// (libarchive's `reason`), an image member over `limitBytes`, an encrypted
// member; a decompressor that asked for more than `limitBytes` of memory,
// and the bytes decompressed reaching `limitBytes`, each stopping the
// reading in the member named `member` (none when at the opening). The
// reason and the name are taken as they are to be shown: escaped.
Finding archiveDamagedFinding(const std::string& reason);
Finding memberTooLargeFinding(std::size_t limitBytes);
Finding memberEncryptedFinding();
Finding decoderMemoryFinding(std::uint64_t limitBytes, const std::string& member);
Finding decompressedLimitFinding(std::uint64_t limitBytes, const std::string& member);
// Disk `disk`'s file system of kind `kind` is damaged: its own damage, and
// the files that can't be read whole, `damagedFiles` of them, the first one
// `firstFile` with its first damage `firstDamage`.
Finding fileSystemDamagedFinding(int disk, const std::string& kind,
                                 const std::vector<std::string>& damage, int damagedFiles,
                                 const std::string& firstFile, const std::string& firstDamage);

// "1 record", "2 records": `count` and the noun, singular or plural.
std::string counted(std::int64_t count, const char* singular, const char* plural);

#endif  // INSPECT_FINDINGS_H_
