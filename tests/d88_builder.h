// Builds D88 image files byte by byte for tests, benchmarks and the sample
// image: any track table, sector records in any order with any field values,
// chains of disks. Each test states the image it needs in a few lines and can
// then damage the bytes.

#ifndef TESTS_D88_BUILDER_H_
#define TESTS_D88_BUILDER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "d88/format.h"

using Bytes = std::vector<std::uint8_t>;

// One sector record: its identifier, the fields that tests may want to get
// wrong, and its data.
struct SectorRecord {
  std::uint8_t c = 0, h = 0, r = 1, n = 1;
  Bytes data;
  std::optional<std::uint16_t> count;       // default: the number of records on the track
  std::optional<std::uint16_t> dataLength;  // default: data.size()
  std::uint8_t density = 0;                 // 0x00 MFM, 0x40 FM
  std::uint8_t deleted = 0;                 // 0x10: the deleted-data mark
  std::uint8_t status = 0;  // the controller's status; 0xA0, 0xB0, 0xE0, 0xF0 are read errors
};

struct DiskLayout {
  std::string name;  // up to 16 bytes are stored; no zero is added after 16
  std::uint8_t media = 0;
  std::map<int, std::vector<SectorRecord>> tracks;    // by track index; others are absent
  std::optional<std::uint32_t> sizeField;             // default: the bytes the disk occupies
  std::map<int, std::uint32_t> trackOffsetOverrides;  // track table entries to force
};

// Byte offsets of header fields, for tests that damage them.
constexpr int kDiskSizeField = d88::format::kDiskSizeOffset;
constexpr int kTrackTableField = d88::format::kTrackTableOffset;
constexpr int kSectorCountField = d88::format::kCountOffset;
constexpr int kSectorDataLengthField = d88::format::kDataLengthOffset;

void putFixed16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void putFixed32(Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t getFixed32(const Bytes& bytes, std::size_t offset);

// The disk's bytes: the 688-byte header, then the tracks in index order.
Bytes buildDisk(const DiskLayout& disk);
// The disks one after another.
Bytes buildChain(const std::vector<DiskLayout>& disks);

// The disk with a 672-byte header, as some tools write it: the table has
// 160 entries and the track data starts where entries 160..163 would be.
// The disk must have no track at index 160 or above.
Bytes withShortHeader(const DiskLayout& disk);

// The disk with the header of the writers that keep a table of raw tracks
// beside the track table: byte 0x11 (the first reserved byte) holds 0x10,
// and a second table of 164 entries follows the first at 0x2B0 (`rawEntries`
// from its first entry, the rest 0), so that the header is 0x540 bytes and
// the track data starts there. The track table's entries and the size field
// grow by the 656 bytes of the second table.
Bytes withRawTrackTable(const DiskLayout& disk, const std::vector<std::uint32_t>& rawEntries);

// One disk of `records` bare record headers after its 688-byte header (C 0
// H 0 R = the record's index mod 256, N 1, no data), tracks 0..`tracks` - 1
// starting at records 0..`tracks` - 1. The first `tracks` records count
// 65,535 and the rest 1, so that no count ends a walk: each runs on to the
// end of the file.
Bytes runawayDisk(int records, int tracks);

// The 17-byte label that marks the game's system disk at bytes 1..17 of the
// boot sector (track 0, C 0 H 0 R 1 N 1).
extern const std::string kSystemLabel;

// The recognisable 256 bytes of sector R of track index `track` on the
// sample disk: lines "t061 r09 c30 h1\n".
Bytes sampleSectorData(int track, int r);
// The sample system disk: 80 tracks (track index 2 x C + H) of 16 sectors
// R 1..16 of 256 bytes holding sampleSectorData(); the boot sector holds 0x01
// at byte 0 and the label at bytes 1..17. `scrambled` stores each track's
// records in a shuffled, reproducible order.
DiskLayout sampleSystemDisk(bool scrambled = false);
// A system disk crafted to make sector searches slow: one run of 65,535
// records that every track of the table points at, empty records (C 0xFF,
// no data) first and the sample disk's records last, so that it cuts into
// the sample's outputs. About 1.4 MB.
DiskLayout crowdedSystemDisk();
// A disk whose tracks' walks share some of their records. Track 0 holds
// R 1..6 of C 0 H 0 (256 bytes each, counting 6); track 2, stored right
// after it, holds C 1 H 0 R 1, then C 0 H 0 R 4 (the identifier of track 0's
// fourth record), C 1 H 0 R 3 and C 1 H 0 R 4 (counting 4). Track 1's entry
// points at track 0's third record: its walk takes track 0's last four
// records and goes on through track 2's four, which its count of 6 doesn't
// end, to the end of the file.
DiskLayout overlappingTracksDisk();
// A disk whose tracks start at one record after another: track 0 holds
// `records` records of no data, each counting `count`, and track T, for T
// from 1 while T < `records` and T < 164, starts at its record T. So each
// walk passes the starts of the tracks after it, and, where the counts end
// the walks, the ends of those before it; on a disk of few records a walk
// is then as many stretches as records. The records' C (0, 1), H (0, 1), R
// (1..4) and N (0, 1) repeat every 48 records, so that the walks repeat
// identifiers and tie on the most common C; every fifth record is deleted.
DiskLayout nestedWalksDisk(int records, std::uint16_t count);

// The data that the sample disk holds for the run of `sectorCount` sectors
// from (track, r), in the order the run visits them.
Bytes sampleRunData(int track, int r, int sectorCount);

// The raw sector image of `disk`: the data of each track of index 0 up to
// `tracks` - 1, in index order, each track's records in order of R, as a
// dump that keeps only the sectors makes of a disk of one size of sector.
Bytes rawImageOf(const DiskLayout& disk, int tracks);

// The fields of a FAT boot sector's BIOS parameter block.
struct BpbFields {
  std::uint16_t sectorBytes = 512;
  std::uint8_t sectorsPerCluster = 2;
  std::uint16_t reservedSectors = 1;
  std::uint8_t fats = 2;
  std::uint16_t rootEntries = 112;
  std::uint16_t totalSectors = 1440;
  std::uint8_t media = 0xF9;
  std::uint16_t sectorsPerFat = 3;
  std::uint16_t sectorsPerTrack = 9;
  std::uint16_t heads = 2;
};
// A raw image of `bytes` bytes of `fill` whose first sector is an MSX-DOS
// boot sector: EB FE 90, the OEM name "MSXDOS  ", then `parameters` from
// byte 0x0B, as MSX-DOS formats a disk.
Bytes msxDosImage(std::size_t bytes, const BpbFields& parameters, std::uint8_t fill = 0xE5);

// A parameterised test's name made of a case's words: each character that
// is no letter or digit becomes '_'.
std::string caseName(const std::string& words);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

#endif  // TESTS_D88_BUILDER_H_
