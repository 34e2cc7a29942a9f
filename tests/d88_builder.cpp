/*
 * Builds D88 images in memory from a DiskLayout, makes ready-made disks for particular tests, and
 * reads and writes whole files. buildDisk() is the centre: it lays out the header, the track table
 * and the records, and the chain, short-header and raw-table builders start from its bytes. Those
 * that change the header's length must then shift the table entries and the size field by the same
 * amount, since both count bytes from the disk's start. The functions that return a DiskLayout
 * produce no bytes themselves, so a caller can still change fields before building. Numbers are
 * stored low byte first through the putFixed functions, which throw on an offset past the end.
 */
#include "d88_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

namespace format = d88::format;
constexpr int kHeaderSize = format::kDiskHeaderSize;

constexpr int kSampleTracks = 80;
constexpr int kSampleSectorsPerTrack = 16;
constexpr int kSampleSectorBytes = 256;
// The largest number the 16-bit record count can hold.
constexpr std::uint16_t kMaxRecords = 65535;

}  // namespace

// The spaces count: four in the middle and one at the end make up the 17 bytes.
const std::string kSystemLabel = "Ultima IV    Sys ";

// Stores the low byte first: 0x1234 becomes 34 12. Writing byte by byte also works at odd offsets,
// and at() throws std::out_of_range instead of writing past the end.
void putFixed16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// The low half goes first: 688 (0x2B0) becomes B0 02 00 00.
void putFixed32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  putFixed16(bytes, offset, static_cast<std::uint16_t>(value));
  putFixed16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Goes from the highest byte down, shifting what it has so far: B0 02 00 00 gives 0, 0, 2 and then
// 0x2B0.
std::uint32_t getFixed32(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes.at(offset + i);
  return value;
}

Bytes buildDisk(const DiskLayout& disk) {
  Bytes bytes(kHeaderSize, 0);
  std::copy_n(disk.name.begin(), std::min<std::size_t>(disk.name.size(), format::kNameSize),
              bytes.begin());
  bytes[format::kMediaOffset] = disk.media;
  // The map yields the tracks in ascending index. An index must be below 164, or its entry would
  // lie beyond the 688-byte header. Tracks not in the map keep an entry of 0.
  for (const auto& [track, sectors] : disk.tracks) {
    // The current size is where this track's first record will go. With four 256-byte records on
    // track 0, track 1's entry is 688 + 4 x 272 = 1776.
    putFixed32(bytes, kTrackTableField + 4 * track, static_cast<std::uint32_t>(bytes.size()));
    for (const SectorRecord& sector : sectors) {
      Bytes header(format::kSectorHeaderSize, 0);
      header[format::kIdOffset] = sector.c;
      header[format::kIdOffset + 1] = sector.h;
      header[format::kIdOffset + 2] = sector.r;
      header[format::kIdOffset + 3] = sector.n;
      header[format::kDensityOffset] = sector.density;
      header[format::kDeletedOffset] = sector.deleted;
      header[format::kStatusOffset] = sector.status;
      // Count and length can be forced to any value without changing the records or data that are
      // stored. The defaults are cut to 16 bits, so 65,536 would come out as 0.
      putFixed16(header, kSectorCountField,
                 sector.count.value_or(static_cast<std::uint16_t>(sectors.size())));
      putFixed16(header, kSectorDataLengthField,
                 sector.dataLength.value_or(static_cast<std::uint16_t>(sector.data.size())));
      bytes.insert(bytes.end(), header.begin(), header.end());
      bytes.insert(bytes.end(), sector.data.begin(), sector.data.end());
    }
  }
  // Done after the tracks so that a forced entry replaces the real one. It can also give an entry
  // to a track that has no records of its own.
  for (const auto& [track, offset] : disk.trackOffsetOverrides) {
    putFixed32(bytes, kTrackTableField + 4 * track, offset);
  }
  putFixed32(bytes, kDiskSizeField,
             disk.sizeField.value_or(static_cast<std::uint32_t>(bytes.size())));
  return bytes;
}

// Needs no adjusting of offsets: each disk's table counts from that disk's own start, not from the
// start of the chain.
Bytes buildChain(const std::vector<DiskLayout>& disks) {
  Bytes chain;
  for (const DiskLayout& disk : disks) {
    const Bytes bytes = buildDisk(disk);
    chain.insert(chain.end(), bytes.begin(), bytes.end());
  }
  return chain;
}

Bytes withShortHeader(const DiskLayout& disk) {
  constexpr std::size_t kFullHeader = format::kDiskHeaderSize;
  constexpr std::size_t kShortHeader = format::kShortHeaderSize;
  Bytes bytes = buildDisk(disk);
  bytes.erase(bytes.begin() + kShortHeader, bytes.begin() + kFullHeader);
  // Stops at entry 159: the bytes after it now belong to the first record and must not be changed
  // as if they were offsets.
  for (int track = 0; track < format::kShortHeaderTracks; ++track) {
    const std::size_t entry = kTrackTableField + 4 * static_cast<std::size_t>(track);
    const std::uint32_t offset = getFixed32(bytes, entry);
    // A 0 marks an absent track and must stay 0; subtracting would wrap it to a huge offset. Other
    // entries drop by 16, so 688 becomes 672.
    if (offset != 0) putFixed32(bytes, entry, offset - (kFullHeader - kShortHeader));
  }
  putFixed32(bytes, kDiskSizeField,
             getFixed32(bytes, kDiskSizeField) - (kFullHeader - kShortHeader));
  return bytes;
}

Bytes runawayDisk(int records, int tracks) {
  constexpr std::size_t kHeader = format::kDiskHeaderSize;
  constexpr std::size_t kRecord = format::kSectorHeaderSize;
  Bytes bytes(kHeader + kRecord * static_cast<std::size_t>(records), 0);
  putFixed32(bytes, kDiskSizeField, static_cast<std::uint32_t>(bytes.size()));
  // `tracks` must not exceed `records`, or entries would point past the last record, nor 164, the
  // length of the table. Track 2 starts at 688 + 2 x 16 = 720.
  for (int t = 0; t < tracks; ++t) {
    putFixed32(bytes, kTrackTableField + 4 * t, static_cast<std::uint32_t>(kHeader + kRecord * t));
  }
  for (int i = 0; i < records; ++i) {
    const std::size_t at = kHeader + kRecord * static_cast<std::size_t>(i);
    bytes[at + 2] = static_cast<std::uint8_t>(i);
    bytes[at + 3] = 1;
    putFixed16(bytes, at + kSectorCountField, i < tracks ? 65535 : 1);
  }
  return bytes;
}

Bytes withRawTrackTable(const DiskLayout& disk, const std::vector<std::uint32_t>& rawEntries) {
  constexpr std::size_t kFullHeader = format::kDiskHeaderSize;
  constexpr std::size_t kRawHeader = format::kRawTableHeaderSize;
  Bytes bytes = buildDisk(disk);
  const std::uint32_t size = getFixed32(bytes, kDiskSizeField);
  bytes.insert(bytes.begin() + kFullHeader, kRawHeader - kFullHeader, 0);
  bytes[format::kRawTableFlagOffset] = format::kRawTableFlag;
  for (int track = 0; track < format::kTrackCount; ++track) {
    const std::size_t entry = kTrackTableField + 4 * static_cast<std::size_t>(track);
    const std::uint32_t offset = getFixed32(bytes, entry);
    // An entry beyond the disk's size, such as a forced one, points at no data that moved and is
    // left as it is. The others grow by 656, so 688 becomes 1344.
    if (offset != 0 && offset <= size)
      putFixed32(bytes, entry, offset + (kRawHeader - kFullHeader));
  }
  // Raw entries are stored as given, not shifted, so the caller must state them for the longer
  // header. More than 164 of them would run on into the track data.
  for (std::size_t i = 0; i < rawEntries.size(); ++i) {
    putFixed32(bytes, format::kRawTrackTableOffset + 4 * i, rawEntries[i]);
  }
  putFixed32(bytes, kDiskSizeField, size + (kRawHeader - kFullHeader));
  return bytes;
}

Bytes sampleSectorData(int track, int r) {
  char line[64];
  // The fixed widths make the line exactly 16 bytes with its newline, so 16 copies fill the
  // sector. That holds for tracks up to 199 and R up to 99.
  std::snprintf(line, sizeof line, "t%03d r%02d c%02d h%d\n", track, r, track / 2, track % 2);
  Bytes data;
  while (data.size() < kSampleSectorBytes) data.insert(data.end(), line, line + 16);
  return data;
}

DiskLayout sampleSystemDisk(bool scrambled) {
  DiskLayout disk;
  disk.name = "SAMPLE SYSTEM";
  // The fixed seed makes each run shuffle alike. The generator's numbers are set by the C++
  // standard but std::shuffle's use of them isn't, so another standard library may give another
  // order.
  std::minstd_rand shuffler(88);
  for (int track = 0; track < kSampleTracks; ++track) {
    std::vector<SectorRecord>& sectors = disk.tracks[track];
    for (int r = 1; r <= kSampleSectorsPerTrack; ++r) {
      SectorRecord sector;
      sector.c = static_cast<std::uint8_t>(track / 2);
      sector.h = static_cast<std::uint8_t>(track % 2);
      sector.r = static_cast<std::uint8_t>(r);
      sector.n = 1;
      sector.data = sampleSectorData(track, r);
      sectors.push_back(sector);
    }
    if (scrambled) std::shuffle(sectors.begin(), sectors.end(), shuffler);
  }
  // Looked up by R because shuffling may have moved it from the front. It is always found, since
  // the loop above gives track 0 every R from 1 to 16.
  Bytes& boot =
      std::find_if(disk.tracks[0].begin(), disk.tracks[0].end(), [](const SectorRecord& s) {
        return s.r == 1;
      })->data;
  boot[0] = 0x01;
  std::copy(kSystemLabel.begin(), kSystemLabel.end(), boot.begin() + 1);
  return disk;
}

DiskLayout crowdedSystemDisk() {
  const DiskLayout sample = sampleSystemDisk();
  DiskLayout disk;
  disk.name = "CROWDED SYSTEM";
  std::vector<SectorRecord>& records = disk.tracks[0];
  SectorRecord filler;
  filler.c = 0xFF;
  filler.count = kMaxRecords;
  // Leaves room for the sample's 80 x 16 = 1280 records, so 64,255 fillers come first and the run
  // has exactly 65,535 records.
  records.assign(kMaxRecords - kSampleTracks * kSampleSectorsPerTrack, filler);
  for (const auto& [track, sectors] : sample.tracks) {
    for (SectorRecord sector : sectors) {
      sector.count = kMaxRecords;
      records.push_back(sector);
    }
  }
  // Track 0 gets the offset 688 from buildDisk() itself; forcing the same one on tracks 1 to 79
  // makes them all share its run.
  for (int track = 1; track < kSampleTracks; ++track) {
    disk.trackOffsetOverrides[track] = kHeaderSize;
  }
  return disk;
}

DiskLayout overlappingTracksDisk() {
  constexpr int kRecordBytes = 16 + 256;
  DiskLayout disk;
  for (std::uint8_t r = 1; r <= 6; ++r) {
    disk.tracks[0].push_back(SectorRecord{0, 0, r, 1, Bytes(256, r), {}, {}});
  }
  disk.tracks[2] = {SectorRecord{1, 0, 1, 1, Bytes(256, 0x21), {}, {}},
                    SectorRecord{0, 0, 4, 1, Bytes(256, 0x22), {}, {}},
                    SectorRecord{1, 0, 3, 1, Bytes(256, 0x23), {}, {}},
                    SectorRecord{1, 0, 4, 1, Bytes(256, 0x24), {}, {}}};
  // 688 + 2 x 272 = 1232, the start of the record with R 3.
  disk.trackOffsetOverrides[1] = kHeaderSize + 2 * kRecordBytes;
  return disk;
}

DiskLayout nestedWalksDisk(int records, std::uint16_t count) {
  constexpr int kRecordBytes = 16;  // a header and no data
  DiskLayout disk;
  for (int k = 0; k < records; ++k) {
    // The periods 2, 16, 4 and 6 together give the repeat of 48. Record 9, for example, is C 1 H 1
    // R 2 N 1.
    SectorRecord record{static_cast<std::uint8_t>(k % 2),
                        static_cast<std::uint8_t>(k / 8 % 2),
                        static_cast<std::uint8_t>(k % 4 + 1),
                        static_cast<std::uint8_t>(k % 6 == 0 ? 0 : 1),
                        {},
                        count,
                        {}};
    if (k % 5 == 0) record.deleted = 0x10;
    disk.tracks[0].push_back(record);
  }
  for (int track = 1; track < records && track < 164; ++track) {
    disk.trackOffsetOverrides[track] =
        static_cast<std::uint32_t>(kHeaderSize + track * kRecordBytes);
  }
  return disk;
}

// Goes on to R 1 of the next track after R 16: four sectors from track 3, R 15 are R 15 and 16 of
// track 3, then R 1 and 2 of track 4.
Bytes sampleRunData(int track, int r, int sectorCount) {
  Bytes data;
  for (int i = 0; i < sectorCount; ++i) {
    const Bytes sector = sampleSectorData(track, r);
    data.insert(data.end(), sector.begin(), sector.end());
    if (r == kSampleSectorsPerTrack) {
      ++track;
      r = 1;
    } else {
      ++r;
    }
  }
  return data;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The flush brings out errors still hidden by buffering. A file that couldn't be opened is
  // caught here too, as the stream is then already in a failed state.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary | std::ios::ate);
  // A file that can't be opened gives the same empty result as an empty file.
  if (!in) return {};
  Bytes bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

Bytes rawImageOf(const DiskLayout& disk, int tracks) {
  Bytes raw;
  for (int track = 0; track < tracks; ++track) {
    const auto found = disk.tracks.find(track);
    // An absent track adds nothing, not even filler, so the tracks after it move up.
    if (found == disk.tracks.end()) continue;
    std::vector<const SectorRecord*> byR;
    for (const SectorRecord& record : found->second) byR.push_back(&record);
    // Stable, so records with the same R keep the order in which they are stored.
    std::stable_sort(byR.begin(), byR.end(),
                     [](const SectorRecord* a, const SectorRecord* b) { return a->r < b->r; });
    for (const SectorRecord* record : byR) {
      raw.insert(raw.end(), record->data.begin(), record->data.end());
    }
  }
  return raw;
}

// `bytes` must be at least 32, as the fields written here end at 0x1F. The default parameters
// describe 1440 x 512 = 737,280 bytes, but nothing ties `bytes` to them.
Bytes msxDosImage(std::size_t bytes, const BpbFields& parameters, std::uint8_t fill) {
  Bytes image(bytes, fill);
  const std::uint8_t start[] = {0xEB, 0xFE, 0x90, 'M', 'S', 'X', 'D', 'O', 'S', ' ', ' '};
  std::copy(std::begin(start), std::end(start), image.begin());
  putFixed16(image, 0x0B, parameters.sectorBytes);
  image[0x0D] = parameters.sectorsPerCluster;
  putFixed16(image, 0x0E, parameters.reservedSectors);
  image[0x10] = parameters.fats;
  putFixed16(image, 0x11, parameters.rootEntries);
  putFixed16(image, 0x13, parameters.totalSectors);
  image[0x15] = parameters.media;
  putFixed16(image, 0x16, parameters.sectorsPerFat);
  putFixed16(image, 0x18, parameters.sectorsPerTrack);
  putFixed16(image, 0x1A, parameters.heads);
  // The hidden sectors (0x1C..0x1F), where a D88 header keeps its size
  // field, are 0 on a floppy.
  putFixed32(image, 0x1C, 0);
  return image;
}

std::string caseName(const std::string& words) {
  std::string name;
  // The cast is needed because isalnum() is undefined for negative values, which a plain char may
  // hold. "a data error (0xB0)" becomes "a_data_error__0xB0_"; words that differ only in
  // punctuation give the same name.
  for (const char ch : words) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}
