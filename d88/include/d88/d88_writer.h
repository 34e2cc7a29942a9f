// Writing D88 files: disks made of tracks and records, laid out the one
// canonical way. Each disk is a 688-byte header (the name field, the
// write-protect and media bytes, a size field that is the disk's true
// size, and a table of 164 track offsets) followed by its tracks in the
// table's order, each track its records one after another, every record's
// count the number of records on its track and its data length that of its
// data. Nothing else is written: no bytes between tracks or after the last
// disk, the reserved bytes zero, an absent track's entry 0. The reader
// (d88_image.h) reads what this writes record for record.

#ifndef D88_D88_WRITER_H_
#define D88_D88_WRITER_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/format.h"

namespace d88 {

// One sector record to write: its identifier, its marks and its data.
struct RecordToWrite {
  std::uint8_t c = 0, h = 0, r = 1, n = 1;
  bool fm = false;  // single density (density byte 0x40), else MFM (0x00)
  // The deleted-data mark's byte as stored: 0, or the mark, which writers
  // store as 0x10 and readers take from any value but 0. It is written as
  // given, so that a copy keeps the byte the content fingerprint hashes.
  std::uint8_t deleted = 0;
  std::uint8_t status = 0;         // the controller's status, 0 when read cleanly
  std::vector<std::uint8_t> data;  // at most 65,535 bytes; often 128 << n of them
};

struct DiskToWrite {
  // The name field as stored: up to 16 bytes of name, then zeros.
  std::array<std::uint8_t, format::kNameFieldSize> name{};
  bool writeProtected = false;  // stored as 0x10 at 0x1A
  std::uint8_t media = format::kMedia2D;
  // The records of each track, by track index, at most 164. A track with
  // none is written as absent (its entry 0): the canonical layout has no
  // other form of a track without records.
  std::vector<std::vector<RecordToWrite>> tracks;
};

// The D88 file of `disks`, one after another (at most 64 of them), or none
// with `*why` set when they can't be written: more than 164 tracks on a
// disk, more than 65,535 records on a track, a record of more than 65,535
// bytes of data, or a disk of 4 GiB or more.
std::optional<std::vector<std::uint8_t>> writeD88(const std::vector<DiskToWrite>& disks,
                                                  std::string* why);

// Appends `disk`, the disk at index `index` of the file being made, to
// `*file`, as writeD88() lays each disk out, so that a caller can write a
// chain a disk at a time; false, with `*why` set and `*file` as it was,
// when it can't be written. The 64-disk bound is the caller's.
bool appendD88Disk(const DiskToWrite& disk, std::size_t index, std::vector<std::uint8_t>* file,
                   std::string* why);

// Disk `index` of `image` as the reader reads it: its name field, write
// protection and media byte, and each present track's records in the order
// its walk visits them (walkTrack()), each with the data the file holds for
// it (a track the walk finds unformatted has none). The image's disk
// selection changes. False when the disk can't be selected.
bool readDiskToWrite(D88Image& image, int index, DiskToWrite* disk);

}  // namespace d88

#endif  // D88_D88_WRITER_H_
