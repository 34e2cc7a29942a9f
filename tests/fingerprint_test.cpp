// The content fingerprint is the SHA-256 of the byte sequence that
// info/fingerprint.h and the man page give, so that other programs can
// compute it too: checked here against that sequence built by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "d88/d88_image.h"
#include "info/digest.h"
#include "info/disk_report.h"
#include "tests/d88_builder.h"
#include "tests/temp_dir.h"

namespace {

std::string sha256(const Bytes& bytes) {
  Digest digest({DigestKind::kSha256});
  digest.add(bytes.data(), bytes.size());
  return digest.hex(DigestKind::kSha256);
}

void addLittleEndian(Bytes& sequence, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) sequence.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The sequence of one track, its records sorted by C, H, R, N.
void addTrack(Bytes& sequence, int track, std::vector<SectorRecord> records) {
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return std::tie(a.c, a.h, a.r, a.n) < std::tie(b.c, b.h, b.r, b.n);
  });
  Bytes recordBytes;
  for (const SectorRecord& record : records) {
    recordBytes.insert(recordBytes.end(), {record.c, record.h, record.r, record.n, record.deleted});
    addLittleEndian(recordBytes, static_cast<std::uint32_t>(record.data.size()), 2);
    recordBytes.insert(recordBytes.end(), record.data.begin(), record.data.end());
  }
  sequence.push_back(static_cast<std::uint8_t>(track));
  addLittleEndian(sequence, static_cast<std::uint32_t>(records.size()), 4);
  const std::string digest = sha256(recordBytes);
  for (std::size_t at = 0; at < digest.size(); at += 2) {
    sequence.push_back(static_cast<std::uint8_t>(std::stoi(digest.substr(at, 2), nullptr, 16)));
  }
}

std::string reportedContent(const Bytes& image) {
  D88Image reader;
  EXPECT_TRUE(reader.openBytes(image.data(), image.size()));
  return inspectDisk(reader, 0).fingerprint.contentSha256;
}

// The same, of the image written to a file and read from there.
std::string reportedContentOfFile(const Bytes& image) {
  const TempDir dir;
  const std::string path = dir.file("image.d88");
  writeFile(path, image);
  D88Image reader;
  EXPECT_TRUE(reader.open(path.c_str()));
  return inspectDisk(reader, 0).fingerprint.contentSha256;
}

TEST(FingerprintTest, IsTheSha256OfTheDocumentedSequence) {
  DiskLayout disk;
  disk.tracks[0] = {SectorRecord{0, 0, 2, 1, Bytes(256, 0x22), {}, {}},
                    SectorRecord{0, 0, 1, 1, Bytes(256, 0x11), {}, {}, 0, 0x10}};
  disk.tracks[3] = {SectorRecord{1, 1, 1, 0, Bytes(128, 0x33), {}, {}}};
  disk.tracks[4] = {SectorRecord{0, 0, 0, 0, Bytes(256, 0), std::uint16_t{0}, {}}};  // unformatted
  Bytes sequence;
  addTrack(sequence, 0, disk.tracks[0]);
  addTrack(sequence, 3, disk.tracks[3]);
  EXPECT_EQ(reportedContent(buildDisk(disk)), sha256(sequence));
  EXPECT_EQ(reportedContentOfFile(buildDisk(disk)), sha256(sequence));
}

// Tracks whose table entries point at one run of records each add it.
TEST(FingerprintTest, TracksThatShareTheirRecordsEachAddThem) {
  DiskLayout disk;
  disk.tracks[0] = {SectorRecord{0, 0, 1, 1, Bytes(256, 0x11), {}, {}}};
  Bytes image = buildDisk(disk);
  putFixed32(image, kTrackTableField + 4 * 5, getFixed32(image, kTrackTableField));
  Bytes sequence;
  addTrack(sequence, 0, disk.tracks[0]);
  addTrack(sequence, 5, disk.tracks[0]);
  EXPECT_EQ(reportedContent(image), sha256(sequence));
}

// A walk ends after the record at position count - 1; counts that never
// say so let it visit more than 65,535 records, and their number is
// written whole.
TEST(FingerprintTest, CountsAWalkOfMoreThan65535RecordsWhole) {
  constexpr int kRecords = 70000;
  DiskLayout disk;
  std::vector<SectorRecord>& records = disk.tracks[0];
  for (int position = 0; position < kRecords; ++position) {
    SectorRecord record{0, 0, static_cast<std::uint8_t>(position), 0, {}, {}, {}};
    // Never position + 1, and never 0.
    record.count = static_cast<std::uint16_t>(position + 2 <= 0xFFFF ? position + 2 : 1);
    records.push_back(record);
  }
  Bytes sequence;
  addTrack(sequence, 0, records);
  EXPECT_EQ(reportedContent(buildDisk(disk)), sha256(sequence));
}

}  // namespace
