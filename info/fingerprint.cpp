#include "info/fingerprint.h"

#include <algorithm>
#include <map>
#include <vector>

#include "info/digest.h"
#include "info/disk_report.h"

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

// Room kept from one track's digest to the next, so that a disk of many
// large tracks is hashed without allocating for each.
struct DigestScratch {
  std::vector<TrackRecord> records;
  std::vector<std::uint64_t> order;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> data;  // a record's data read from a file
};

// The SHA-256 of one track's records, sorted by C, H, R, N (ties in file
// order), as 32 bytes.
std::vector<std::uint8_t> trackDigest(D88Image& image, int track, DigestScratch& scratch,
                                      std::uint32_t* count) {
  std::vector<TrackRecord>& records = scratch.records;
  records.clear();
  image.walkTrack(track, [&](const TrackRecord& record) {
    records.push_back(record);
    return true;
  });
  // One key per record: its identifier, then its place in the walk.
  std::vector<std::uint64_t>& order = scratch.order;
  order.clear();
  for (std::size_t i = 0; i < records.size(); ++i) {
    order.push_back(std::uint64_t{recordId(records[i])} << 32 | i);
  }
  std::sort(order.begin(), order.end());
  // The digest is fed in pieces of kDigestPieceBytes or more, not a call
  // per record.
  Digest digest({DigestKind::kSha256});
  std::vector<std::uint8_t>& bytes = scratch.bytes;
  bytes.clear();
  const std::uint8_t* memory = image.fileMemory();
  for (const std::uint64_t key : order) {
    const TrackRecord& record = records[static_cast<std::size_t>(key & 0xFFFFFFFF)];
    const std::int64_t dataOffset = record.headerOffset + D88Image::kSectorHeaderSize;
    const std::uint8_t* data = nullptr;
    int length = record.dataPresent;
    if (memory != nullptr) {
      data = memory + dataOffset;
    } else {
      scratch.data.resize(0xFFFF);
      data = scratch.data.data();
      length = image.readFileBytes(dataOffset, scratch.data.data(), record.dataPresent);
    }
    bytes.insert(bytes.end(),
                 {lowByte(record.c), lowByte(record.h), lowByte(record.r), lowByte(record.n),
                  lowByte(record.deleted), lowByte(length), highByte(length)});
    bytes.insert(bytes.end(), data, data + length);
    if (bytes.size() >= kDigestPieceBytes) {
      digest.add(bytes.data(), bytes.size());
      bytes.clear();
    }
  }
  digest.add(bytes.data(), bytes.size());
  *count = static_cast<std::uint32_t>(records.size());
  const std::string hex = digest.hex(DigestKind::kSha256);
  std::vector<std::uint8_t> sha256;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    sha256.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  }
  return sha256;
}

void addContent(Digest& digest, D88Image& image, const std::vector<TrackSummary>& tracks) {
  // Tracks that start where an earlier one does have its records: each run
  // of records is hashed once.
  struct TrackContent {
    std::uint32_t count = 0;
    std::vector<std::uint8_t> digest;
  };
  std::map<int, TrackContent> byTrack;
  DigestScratch scratch;
  for (const TrackSummary& summary : tracks) {
    if (!summary.formatted()) continue;
    const int walked = summary.sameAs >= 0 ? summary.sameAs : summary.track;
    auto found = byTrack.find(walked);
    if (found == byTrack.end()) {
      TrackContent content;
      content.digest = trackDigest(image, walked, scratch, &content.count);
      found = byTrack.emplace(walked, std::move(content)).first;
    }
    // A walk may visit more than 65,535 records: the count is written whole.
    const std::uint32_t count = found->second.count;
    digest.add({lowByte(summary.track), static_cast<std::uint8_t>(count),
                static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count >> 16),
                static_cast<std::uint8_t>(count >> 24)});
    digest.add(found->second.digest.data(), found->second.digest.size());
  }
}

}  // namespace

std::future<DiskFingerprint> startStoredChecksums(D88Image& image, std::int64_t fileOffset,
                                                  std::int64_t bytes) {
  const std::int64_t end = std::min(fileOffset + bytes, image.fileSize());
  auto finish = [](Digest& digest) {
    DiskFingerprint fingerprint;
    fingerprint.crc32 = digest.hex(DigestKind::kCrc32);
    fingerprint.sha1 = digest.hex(DigestKind::kSha1);
    return fingerprint;
  };
  const std::uint8_t* memory = image.fileMemory();
  if (memory != nullptr) {
    // A small disk is hashed where it is asked for: a thread of its own
    // would cost more than it saves.
    const bool threaded = kDigestOnAnyThread && end - fileOffset >= kThreadedChecksumBytes;
    return std::async(threaded ? std::launch::async : std::launch::deferred, [=] {
      Digest digest({DigestKind::kCrc32, DigestKind::kSha1});
      if (end > fileOffset) {
        digest.add(memory + fileOffset, static_cast<std::size_t>(end - fileOffset));
      }
      return finish(digest);
    });
  }
  return std::async(std::launch::deferred, [&image, fileOffset, end, finish] {
    std::vector<std::uint8_t> buffer(kChunkBytes);
    Digest digest({DigestKind::kCrc32, DigestKind::kSha1});
    for (std::int64_t at = fileOffset; at < end;) {
      const int wanted = static_cast<int>(std::min<std::int64_t>(kChunkBytes, end - at));
      const int got = image.readFileBytes(at, buffer.data(), wanted);
      if (got <= 0) break;
      digest.add(buffer.data(), static_cast<std::size_t>(got));
      at += got;
    }
    return finish(digest);
  });
}

std::string contentSha256(D88Image& image, const std::vector<TrackSummary>& tracks) {
  if (std::none_of(tracks.begin(), tracks.end(),
                   [](const TrackSummary& track) { return track.formatted(); })) {
    return "";
  }
  Digest digest({DigestKind::kSha256});
  addContent(digest, image, tracks);
  return digest.hex(DigestKind::kSha256);
}
