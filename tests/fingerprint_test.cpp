// The content fingerprint is the SHA-256 of the byte sequence that
// info/fingerprint.h and the man page give, so that other programs can
// compute it too: checked here against that sequence built by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "inspect/digest.h"
#include "inspect/disk_report.h"
#include "temp_dir.h"

namespace {

std::string sha256(const Bytes& bytes) {
  Digest digest({DigestKind::kSha256});
  digest.add(bytes.data(), bytes.size());
  return digest.hex(DigestKind::kSha256);
}

void addLittleEndian(Bytes& sequence, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) sequence.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes hexBytes(const std::string& hex) {
  Bytes bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

// The SHA-256 of records sorted by C, H, R, N, as 32 bytes.
Bytes recordsDigest(std::vector<SectorRecord> records) {
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return std::tie(a.c, a.h, a.r, a.n) < std::tie(b.c, b.h, b.r, b.n);
  });
  Bytes recordBytes;
  for (const SectorRecord& record : records) {
    recordBytes.insert(recordBytes.end(), {record.c, record.h, record.r, record.n, record.deleted});
    addLittleEndian(recordBytes, static_cast<std::uint32_t>(record.data.size()), 2);
    recordBytes.insert(recordBytes.end(), record.data.begin(), record.data.end());
  }
  return hexBytes(sha256(recordBytes));
}

// The sequence of one track: its index, its number of records and their
// digest.
void addTrack(Bytes& sequence, int track, std::size_t records, const Bytes& digest) {
  sequence.push_back(static_cast<std::uint8_t>(track));
  addLittleEndian(sequence, static_cast<std::uint32_t>(records), 4);
  sequence.insert(sequence.end(), digest.begin(), digest.end());
}

// The sequence of a track that shares none of its records with a track
// that starts elsewhere.
void addTrack(Bytes& sequence, int track, const std::vector<SectorRecord>& records) {
  addTrack(sequence, track, records.size(), recordsDigest(records));
}

std::string reportedContent(const Bytes& image) {
  d88::D88Image reader;
  EXPECT_TRUE(reader.openBytes(image.data(), image.size()));
  return inspectDisk(reader, 0).fingerprint.contentSha256;
}

// The same, of the image written to a file and read from there.
std::string reportedContentOfFile(const Bytes& image) {
  const TempDir dir;
  const std::string path = dir.file("image.d88");
  writeFile(path, image);
  d88::D88Image reader;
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

// A track whose walk shares only some of its records with others is hashed
// as -s lists it: a stretch listed there as its record count and digest,
// records named from an earlier track's walk as that track, where they
// start in its walk and how many they are.
TEST(FingerprintTest, TracksThatShareSomeRecordsAreHashedAsListed) {
  const DiskLayout disk = overlappingTracksDisk();
  const std::vector<SectorRecord>& track0 = disk.tracks.at(0);
  // Track 1 starts at track 0's third record, so track 0 is two stretches;
  // track 1 takes the second, named from track 0, then all of track 2,
  // listed there as track 2 comes later.
  const std::vector<SectorRecord> a(track0.begin(), track0.begin() + 2);
  const std::vector<SectorRecord> b(track0.begin() + 2, track0.end());
  const std::vector<SectorRecord>& c = disk.tracks.at(2);
  const auto listed = [](Bytes& parts, const std::vector<SectorRecord>& records) {
    parts.push_back(0);
    addLittleEndian(parts, static_cast<std::uint32_t>(records.size()), 4);
    const Bytes digest = recordsDigest(records);
    parts.insert(parts.end(), digest.begin(), digest.end());
  };
  const auto named = [](Bytes& parts, std::uint8_t track, std::uint32_t from, std::uint32_t count) {
    parts.insert(parts.end(), {1, track});
    addLittleEndian(parts, from, 4);
    addLittleEndian(parts, count, 4);
  };
  Bytes track0Parts, track1Parts;
  listed(track0Parts, a);
  listed(track0Parts, b);
  named(track1Parts, 0, 2, 4);
  listed(track1Parts, c);
  Bytes sequence;
  addTrack(sequence, 0, 6, hexBytes(sha256(track0Parts)));
  addTrack(sequence, 1, 8, hexBytes(sha256(track1Parts)));
  addTrack(sequence, 2, c);
  EXPECT_EQ(reportedContent(buildDisk(disk)), sha256(sequence));
  EXPECT_EQ(reportedContentOfFile(buildDisk(disk)), sha256(sequence));

  // Track 1 now starts at track 2, and track 3 where track 1 did: it names
  // track 0's last records, then track 1's, the first of the two tracks
  // that take them and go on as far.
  Bytes moved = buildDisk(disk);
  putFixed32(moved, kTrackTableField + 4 * 3, getFixed32(moved, kTrackTableField + 4 * 1));
  putFixed32(moved, kTrackTableField + 4 * 1, getFixed32(moved, kTrackTableField + 4 * 2));
  Bytes track3Parts;
  named(track3Parts, 0, 2, 4);
  named(track3Parts, 1, 0, 4);
  sequence.clear();
  addTrack(sequence, 0, 6, hexBytes(sha256(track0Parts)));
  addTrack(sequence, 1, c);
  addTrack(sequence, 2, c);
  addTrack(sequence, 3, 8, hexBytes(sha256(track3Parts)));
  EXPECT_EQ(reportedContent(moved), sha256(sequence));
}

}  // namespace
