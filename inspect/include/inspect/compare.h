// Two dumps compared disk by disk: which disks pair up (those of one
// content first, then the rest by their order), and for each pair whether
// they hold the same, or differ in their headers only, in the order of a
// track's records, in statuses and marks, in the bytes of records, or in
// records one holds and the other lacks. Records are told apart by their
// identifier (C, H, R, N) and, among records of one identifier on a track,
// by which of them they are (the first, the second, ...).

#ifndef INSPECT_COMPARE_H_
#define INSPECT_COMPARE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"

// A header field that differs, with each side's value: the name field's
// bytes, or the number (write protect 1 or 0, the media byte, the size
// field).
struct HeaderDifference {
  enum class Field { kName, kWriteProtect, kMediaType, kSizeField };
  Field field = Field::kName;
  std::string nameA, nameB;
  std::int64_t a = 0, b = 0;
};

struct RecordDifference {
  enum class Kind {
    kMarks,    // its status, deleted mark or density
    kData,     // its bytes
    kOnlyInA,  // a record the first disk's track holds and the second's lacks
    kOnlyInB,
  };
  Kind kind = Kind::kData;
  int c = 0, h = 0, r = 0, n = 0;
  int occurrence = 0;  // 0 for the first record of its identifier on the track, 1 for the next
  // kMarks: each side's status, deleted mark and density bytes.
  int statusA = 0, statusB = 0, deletedA = 0, deletedB = 0, densityA = 0, densityB = 0;
  // kData: the bytes that differ, a length's difference counted in.
  std::int64_t differingBytes = 0;
};

struct TrackDifference {
  int track = 0;
  bool orderDiffers = false;  // the records both hold come in another order
  std::vector<RecordDifference> records;
};

struct DiskPair {
  int a = -1, b = -1;        // the disks' indices
  bool sameContent = false;  // the content fingerprints are equal (order and marks aside)
  bool sameRecords = false;  // the tracks hold the same records, in one order, with the same marks
  std::vector<HeaderDifference> header;
  std::vector<TrackDifference> tracks;
  // What differs, of "header", "order", "marks", "data" and "records", in
  // that order; none for disks that are the same.
  std::vector<std::string> kinds() const;
};

struct Comparison {
  std::vector<DiskPair> pairs;            // in the first image's disks' order
  std::vector<int> unpairedA, unpairedB;  // disks with none to pair with
  // Every disk paired, each pair's tracks the same (headers aside).
  bool sameRecords() const;
};

// Compares the disks of `a` and `b`, each opened on its whole file (a raw
// sector image as the D88 disk of its sectors).
Comparison compareImages(d88::D88Image& a, d88::D88Image& b);

// One record of a disk, by where it is and what it holds: its track, its
// identifier and which record of that identifier on the track it is, and a
// 64-bit hash of its deleted mark, data length and data (std::hash, for
// speed: records made to collide could pass for alike).
struct RecordHash {
  int track = 0;
  int c = 0, h = 0, r = 0, n = 0;
  int occurrence = 0;
  std::uint64_t hash = 0;
  bool sameRecord(const RecordHash& other) const {
    return track == other.track && c == other.c && h == other.h && r == other.r && n == other.n &&
           occurrence == other.occurrence;
  }
  bool operator<(const RecordHash& other) const;
};

// The records of the disk selected in `image`, in order of track and
// identifier, or none when it has more than `mostRecords` (a disk no drive
// wrote), with `*tooMany` set.
std::vector<RecordHash> recordHashes(d88::D88Image& image, std::size_t mostRecords, bool* tooMany);

// The records that differ between two disks' recordHashes(): those whose
// hashes differ and those only one holds, each once, as the first disk
// has it where it has one; at most `most` + 1 of them (then there are more).
std::vector<RecordHash> differingRecords(const std::vector<RecordHash>& a,
                                         const std::vector<RecordHash>& b, std::size_t most);

#endif  // INSPECT_COMPARE_H_
