#include "inspect/fingerprint.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <vector>

#include "d88/sort_by_key.h"
#include "inspect/digest.h"
#include "inspect/disk_report.h"

namespace {

// Bytes read from the file at a time for the stored checksums.
constexpr int kChunkBytes = 1 << 20;
// Disks of at least this many bytes in memory are hashed on a thread of
// their own.
constexpr std::int64_t kThreadedChecksumBytes = 256 << 10;
// The content digest is fed at least this many bytes at a time.
constexpr std::size_t kDigestPieceBytes = 64 << 10;

std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t highByte(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

// Room kept from one stretch's digest to the next, so that a disk of many
// large tracks is hashed without allocating for each.
// A record of a stretch: its identifier, and its place in the stretch.
struct PlacedId {
  std::uint32_t key;  // C, H, R, N
  std::uint32_t place;
};

struct DigestScratch {
  std::vector<PlacedId> order, sortScratch;
  std::vector<int> indices;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> data;  // a record's data read from a file
};

void appendCount(std::vector<std::uint8_t>& bytes, std::uint32_t count) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(count >> shift));
}

// The SHA-256 of one stretch's records, sorted by C, H, R, N (ties in walk
// order).
std::array<std::uint8_t, 32> stretchDigest(d88::D88Image& image, const DiskRecords& disk,
                                           const RecordStretch& stretch, DigestScratch& scratch) {
  const std::vector<d88::SharedWalks::Record>& records = disk.walks.records;
  // One key per record: its identifier, then its place in the stretch.
  std::vector<PlacedId>& order = scratch.order;
  std::vector<int>& indices = scratch.indices;
  order.clear();
  indices.clear();
  forEachInStretch(disk.walks, stretch, [&](int i, int k) {
    order.push_back({records[static_cast<std::size_t>(i)].id, static_cast<std::uint32_t>(k)});
    indices.push_back(i);
  });
  // Placed in stretch order, so a sort that keeps equal keys' order sorts
  // ties by place.
  d88::sortByKey(order, scratch.sortScratch);
  // The digest is fed in pieces of kDigestPieceBytes or more, not a call
  // per record; a stretch of fewer bytes is hashed at once.
  std::unique_ptr<Digest> digest;
  std::vector<std::uint8_t>& bytes = scratch.bytes;
  bytes.clear();
  const std::uint8_t* memory = image.fileMemory();
  for (const PlacedId& placed : order) {
    const d88::TrackRecord record = disk.walks.record(indices[placed.place]);
    const std::int64_t dataOffset = record.headerOffset + d88::D88Image::kSectorHeaderSize;
    const std::uint8_t* data = nullptr;
    int length = record.dataPresent;
    if (memory != nullptr) {
      data = memory + dataOffset;
    } else {
      scratch.data.resize(0xFFFF);
      data = scratch.data.data();
      length = image.readFileBytes(dataOffset, scratch.data.data(), record.dataPresent);
    }
    const std::uint8_t fields[] = {lowByte(record.c), lowByte(record.h),       lowByte(record.r),
                                   lowByte(record.n), lowByte(record.deleted), lowByte(length),
                                   highByte(length)};
    bytes.insert(bytes.end(), std::begin(fields), std::end(fields));
    bytes.insert(bytes.end(), data, data + length);
    if (bytes.size() >= kDigestPieceBytes) {
      if (!digest)
        digest = std::make_unique<Digest>(std::initializer_list<DigestKind>{DigestKind::kSha256});
      digest->add(bytes.data(), bytes.size());
      bytes.clear();
    }
  }
  if (!digest) return sha256Of(bytes.data(), bytes.size());
  digest->add(bytes.data(), bytes.size());
  return digest->sha256();
}

void addContent(Digest& digest, d88::D88Image& image, const DiskRecords& disk,
                const std::vector<TrackSummary>& tracks) {
  // Each stretch is hashed once, however many walks take it.
  std::vector<std::array<std::uint8_t, 32>> byStretch(disk.stretches.size());
  std::vector<bool> hashed(disk.stretches.size(), false);
  DigestScratch scratch;
  auto digestOf = [&](int s) -> const std::array<std::uint8_t, 32>& {
    const auto at = static_cast<std::size_t>(s);
    if (!hashed[at]) {
      byStretch[at] = stretchDigest(image, disk, disk.stretches[at], scratch);
      hashed[at] = true;
    }
    return byStretch[at];
  };
  std::vector<std::uint8_t> bytes, parts;
  for (const TrackSummary& summary : tracks) {
    if (!summary.formatted()) continue;
    // A walk may visit more than 65,535 records: the count is written whole.
    bytes.assign({lowByte(summary.track)});
    appendCount(bytes, static_cast<std::uint32_t>(summary.records));
    const WalkStretches& stretches = disk.walkStretches[static_cast<std::size_t>(summary.track)];
    if (stretches.count == 1) {
      const std::array<std::uint8_t, 32>& sha256 = digestOf(stretches.first);
      bytes.insert(bytes.end(), sha256.begin(), sha256.end());
      digest.add(bytes.data(), bytes.size());
      continue;
    }
    // A walk that shares only some of its records with others is hashed as
    // its listing shows it, part by part: a stretch listed here as its count
    // and digest, records named from an earlier walk as where they are in it.
    parts.clear();
    forEachListingPart(
        disk, summary.track,
        [&](int stretch) {
          parts.push_back(0);
          appendCount(parts, static_cast<std::uint32_t>(
                                 disk.stretches[static_cast<std::size_t>(stretch)].length));
          const std::array<std::uint8_t, 32>& sha256 = digestOf(stretch);
          parts.insert(parts.end(), sha256.begin(), sha256.end());
        },
        [&](const ListedRecords& named) {
          parts.push_back(1);
          parts.push_back(lowByte(named.track));
          appendCount(parts, static_cast<std::uint32_t>(named.from));
          appendCount(parts, static_cast<std::uint32_t>(named.count));
        });
    const std::array<std::uint8_t, 32> sha256 = sha256Of(parts.data(), parts.size());
    bytes.insert(bytes.end(), sha256.begin(), sha256.end());
    digest.add(bytes.data(), bytes.size());
  }
}

}  // namespace

void addStoredBytes(Digest& digest, d88::D88Image& image, std::int64_t fileOffset,
                    std::int64_t bytes) {
  const std::int64_t end = std::min(fileOffset + bytes, image.fileSize());
  if (const std::uint8_t* memory = image.fileMemory()) {
    if (end > fileOffset)
      digest.add(memory + fileOffset, static_cast<std::size_t>(end - fileOffset));
    return;
  }
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<std::int64_t>(end - fileOffset, 0, kChunkBytes)));
  for (std::int64_t at = fileOffset; at < end;) {
    const int wanted = static_cast<int>(std::min<std::int64_t>(kChunkBytes, end - at));
    const int got = image.readFileBytes(at, buffer.data(), wanted);
    if (got <= 0) break;
    digest.add(buffer.data(), static_cast<std::size_t>(got));
    at += got;
  }
}

StoredHashes storedHashes(d88::D88Image& image, std::int64_t fileOffset, std::int64_t bytes) {
  Digest digest({DigestKind::kCrc32, DigestKind::kMd5, DigestKind::kSha1});
  addStoredBytes(digest, image, fileOffset, bytes);
  StoredHashes hashes;
  hashes.size = std::clamp<std::int64_t>(image.fileSize() - fileOffset, 0, bytes);
  hashes.crc32 = digest.hex(DigestKind::kCrc32);
  hashes.md5 = digest.hex(DigestKind::kMd5);
  hashes.sha1 = digest.hex(DigestKind::kSha1);
  return hashes;
}

std::future<DiskFingerprint> startStoredChecksums(d88::D88Image& image, std::int64_t fileOffset,
                                                  std::int64_t bytes) {
  auto checksums = [&image, fileOffset, bytes] {
    Digest digest({DigestKind::kCrc32, DigestKind::kSha1});
    addStoredBytes(digest, image, fileOffset, bytes);
    DiskFingerprint fingerprint;
    fingerprint.crc32 = digest.hex(DigestKind::kCrc32);
    fingerprint.sha1 = digest.hex(DigestKind::kSha1);
    return fingerprint;
  };
  // The bytes of an image in memory may be hashed on a thread of their own,
  // beside whatever else is done with `image`, which then reads nothing
  // through it; a small disk is hashed where it is asked for, since a
  // thread would cost more than it saves.
  const std::int64_t end = std::min(fileOffset + bytes, image.fileSize());
  const bool threaded = image.fileMemory() != nullptr && kDigestOnAnyThread &&
                        end - fileOffset >= kThreadedChecksumBytes;
  return std::async(threaded ? std::launch::async : std::launch::deferred, checksums);
}

std::string contentSha256(d88::D88Image& image, const DiskRecords& records,
                          const std::vector<TrackSummary>& tracks) {
  if (std::none_of(tracks.begin(), tracks.end(),
                   [](const TrackSummary& track) { return track.formatted(); })) {
    return "";
  }
  Digest digest({DigestKind::kSha256});
  addContent(digest, image, records, tracks);
  return digest.hex(DigestKind::kSha256);
}
