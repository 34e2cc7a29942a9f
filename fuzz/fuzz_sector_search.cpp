// libFuzzer target for the sector search: the input describes one disk's
// records, the tracks that start among them and a list of searches; each
// search's answer is checked against a plain scan of the records in walk
// order. The identifiers come from the input or from a dictionary of the
// shapes that would crowd a hash table: multiples of the bucket counts of
// libstdc++ and libc++, of powers of two, copies of earlier identifiers and
// their neighbours.
//
// The input, a byte at a time (bytes past its end read as 0):
// - two bytes, little-endian: the number of records, 1 + that mod 4096, or
//   fewer when the input ends before them;
// - for each record, a byte m and what it asks for: m & 7 chooses the
//   identifier (0: four bytes C H R N; 1: 85,229 times two bytes; 2: the
//   stride of byte b, kStrides[b mod 8], times two bytes; 3: the identifier
//   of the record b + 1 places back; 4: the previous identifier plus the
//   signed byte b; 5: C H from byte b, R 1 + b' mod 16, N 1 for byte b');
//   m & 8: a count of two bytes, else 65,535; m & 16: a data length of one
//   byte, else none;
// - a byte t: 1 + t mod 8 tracks, each starting at record (two bytes) mod
//   (records + 1), the last meaning the end of the file;
// - searches to the end, at most 512: a byte s: on track s mod tracks, of
//   (s >> 3) & 3: 0 the identifier of record (two bytes) mod records, 1 a
//   multiple of 85,229 (two bytes), 2 four bytes, 3 that of a record plus 1.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "contract.h"
#include "d88/d88_image.h"

namespace {

// Steps between identifiers that fall into one bucket: bucket counts that
// libstdc++ (85,229; 42,043) and libc++ (next primes of its growth) choose,
// powers of two, and a step of C alone.
constexpr std::uint32_t kStrides[8] = {85229, 42043, 97, 65537, 65536, 4096, 256, 1u << 24};

constexpr int kHeaderSize = d88::D88Image::kDiskHeaderSize;
constexpr int kRecordHeaderSize = d88::D88Image::kSectorHeaderSize;
constexpr int kMaxSearches = 512;
constexpr int kReadBytes = 256;

// The input read from the front, with zeros after its end.
struct InputReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool done() const { return at >= size; }
  std::uint32_t byte() { return at < size ? data[at++] : 0; }
  std::uint32_t two() { return byte() | byte() << 8; }
  std::uint32_t four() { return two() | two() << 16; }
};

struct Record {
  std::uint32_t key;  // C H R N, C in the high byte
  std::uint16_t count;
  std::uint8_t dataLength;
  std::int64_t headerOffset;
};

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The index of the first record with `key` on the walk from record `start`,
// or -1: the walk visits record after record, ends before one whose
// count is 0, after the one at position count - 1 and at the end of the file.
std::int64_t scan(const std::vector<Record>& records, std::size_t start, std::uint32_t key) {
  for (std::size_t at = start, position = 0; at < records.size(); ++at, ++position) {
    const Record& record = records[at];
    if (record.count == 0) return -1;
    if (record.key == key) return static_cast<std::int64_t>(at);
    if (position + 1 == record.count) return -1;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input{data, size};
  const std::size_t wanted = 1 + input.two() % 4096;
  std::vector<Record> records;
  std::int64_t offset = kHeaderSize;
  for (std::size_t index = 0; index < wanted && (index == 0 || !input.done()); ++index) {
    const std::uint32_t mode = input.byte();
    const std::uint32_t previous = records.empty() ? 0 : records.back().key;
    std::uint32_t key = 0;
    switch (mode & 7) {
      case 1:
        key = 85229u * input.two();
        break;
      case 2: {
        const std::uint32_t stride = kStrides[input.byte() % 8];
        key = stride * input.two();
        break;
      }
      case 3: {
        const std::size_t back = input.byte() + 1;
        key = back <= records.size() ? records[records.size() - back].key : previous;
        break;
      }
      case 4:
        key = previous + static_cast<std::uint32_t>(static_cast<std::int8_t>(input.byte()));
        break;
      case 5: {
        const std::uint32_t track = input.byte();
        key = (track / 2) << 24 | (track % 2) << 16 | (1 + input.byte() % 16) << 8 | 1;
        break;
      }
      default:
        key = input.four();
    }
    Record record{key, 65535, 0, offset};
    if (mode & 8) record.count = static_cast<std::uint16_t>(input.two());
    if (mode & 16) record.dataLength = static_cast<std::uint8_t>(input.byte());
    records.push_back(record);
    offset += kRecordHeaderSize + record.dataLength;
  }

  const std::size_t recordCount = records.size();
  std::vector<std::uint8_t> image(static_cast<std::size_t>(offset), 0);
  put32(image, 28, static_cast<std::uint32_t>(offset));
  const int trackCount = 1 + static_cast<int>(input.byte() % 8);
  std::vector<std::size_t> starts;
  for (int track = 0; track < trackCount; ++track) {
    const std::size_t start = input.two() % (recordCount + 1);
    starts.push_back(start);
    const std::int64_t at = start < recordCount ? records[start].headerOffset : offset;
    put32(image, 32 + 4 * static_cast<std::size_t>(track), static_cast<std::uint32_t>(at));
  }
  for (const Record& record : records) {
    std::uint8_t* header = image.data() + record.headerOffset;
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(record.key >> (24 - 8 * i));
    header[4] = static_cast<std::uint8_t>(record.count);
    header[5] = static_cast<std::uint8_t>(record.count >> 8);
    header[14] = record.dataLength;
    // Each data byte says where its record lies, so that a wrong record's
    // bytes show.
    std::fill(header + kRecordHeaderSize, header + kRecordHeaderSize + record.dataLength,
              static_cast<std::uint8_t>(record.headerOffset / kRecordHeaderSize));
  }

  d88::D88Image disk;
  require(disk.openBytes(image.data(), image.size()) && disk.selectDisk(0), "the disk opens");
  std::vector<std::uint8_t> dest(kReadBytes);
  for (int search = 0; search < kMaxSearches && !input.done(); ++search) {
    const std::uint32_t choice = input.byte();
    const int track = static_cast<int>(choice % static_cast<std::uint32_t>(trackCount));
    std::uint32_t key = 0;
    switch (choice >> 3 & 3) {
      case 0:
        key = records[input.two() % recordCount].key;
        break;
      case 1:
        key = 85229u * input.two();
        break;
      case 2:
        key = input.four();
        break;
      default:
        key = records[input.two() % recordCount].key + 1;
    }
    const std::int64_t expected = scan(records, starts[static_cast<std::size_t>(track)], key);
    d88::TrackRecord found;
    found.headerOffset = -1;
    const int got = disk.readSector(track, static_cast<int>(key >> 24), key >> 16 & 0xFF,
                                    key >> 8 & 0xFF, key & 0xFF, dest.data(), kReadBytes, &found);
    if (expected < 0) {
      require(got == 0 && found.headerOffset == -1,
              "a search for an identifier the walk lacks finds nothing");
      continue;
    }
    const Record& record = records[static_cast<std::size_t>(expected)];
    require(found.headerOffset == record.headerOffset,
            "the search finds the first match in walk order");
    require(got == record.dataLength, "the search returns the first match's data length");
    const auto mark = static_cast<std::uint8_t>(record.headerOffset / kRecordHeaderSize);
    require(
        std::all_of(dest.begin(), dest.begin() + got, [&](std::uint8_t b) { return b == mark; }),
        "the data is the first match's");
  }
  return 0;
}
