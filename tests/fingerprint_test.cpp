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

// A track whose walk shares only some of its records with others is hashed
// in stretches, in walk order: a stretch first taken as its record count
// and digest, a run of those earlier walks took as the place of the first
// in the order in which the walks first took them, and their number.
TEST(FingerprintTest, TracksThatShareSomeRecordsAreHashedInStretches) {
  const DiskLayout disk = overlappingTracksDisk();
  const std::vector<SectorRecord>& track0 = disk.tracks.at(0);
  // Track 1 starts at track 0's third record, so track 0 is two stretches,
  // the first taken 0th and the second 1st; track 1 takes the second again,
  // then all of track 2, taken 2nd.
  const std::vector<SectorRecord> a(track0.begin(), track0.begin() + 2);
  const std::vector<SectorRecord> b(track0.begin() + 2, track0.end());
  const std::vector<SectorRecord>& c = disk.tracks.at(2);
  const auto taken = [](Bytes& parts, const std::vector<SectorRecord>& records) {
    parts.push_back(0);
    addLittleEndian(parts, static_cast<std::uint32_t>(records.size()), 4);
    const Bytes digest = recordsDigest(records);
    parts.insert(parts.end(), digest.begin(), digest.end());
  };
  const auto takenBefore = [](Bytes& parts, std::uint32_t place, std::uint32_t count) {
    parts.push_back(1);
    addLittleEndian(parts, place, 4);
    addLittleEndian(parts, count, 4);
  };
  Bytes track0Parts, track1Parts;
  taken(track0Parts, a);
  taken(track0Parts, b);
  takenBefore(track1Parts, 1, 1);
  taken(track1Parts, c);
  Bytes sequence;
  addTrack(sequence, 0, 6, hexBytes(sha256(track0Parts)));
  addTrack(sequence, 1, 8, hexBytes(sha256(track1Parts)));
  addTrack(sequence, 2, c);
  EXPECT_EQ(reportedContent(buildDisk(disk)), sha256(sequence));
  EXPECT_EQ(reportedContentOfFile(buildDisk(disk)), sha256(sequence));

  // A stretch is placed where a walk of it alone takes it, too: track 1
  // now starts at track 2, and track 3 where track 1 did, so that it takes
  // the stretches placed 1st and 2nd, one run.
  Bytes moved = buildDisk(disk);
  putFixed32(moved, kTrackTableField + 4 * 3, getFixed32(moved, kTrackTableField + 4 * 1));
  putFixed32(moved, kTrackTableField + 4 * 1, getFixed32(moved, kTrackTableField + 4 * 2));
  Bytes track3Parts;
  takenBefore(track3Parts, 1, 2);
  sequence.clear();
  addTrack(sequence, 0, 6, hexBytes(sha256(track0Parts)));
  addTrack(sequence, 1, c);
  addTrack(sequence, 2, c);
  addTrack(sequence, 3, 8, hexBytes(sha256(track3Parts)));
  EXPECT_EQ(reportedContent(moved), sha256(sequence));
}

}  // namespace
