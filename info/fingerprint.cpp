#include "info/fingerprint.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "info/digest.h"
#include "info/disk_report.h"

namespace {

// Bytes read from the file at a time for the stored checksums.
constexpr int kChunkBytes = 1 << 20;
// Disks of at least this many bytes in memory are hashed on a thread of
// their own.
constexpr std::int64_t kThreadedChecksumBytes = 256 << 10;

std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t highByte(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

void addContent(Digest& digest, D88Image& image, const std::vector<TrackSummary>& tracks,
                std::vector<std::uint8_t>& data) {
  std::vector<TrackRecord> records;
  for (const TrackSummary& summary : tracks) {
    if (!summary.formatted()) continue;
    const int track = summary.track;
    records.clear();
    image.walkTrack(track, [&](const TrackRecord& record) {
      records.push_back(record);
      return true;
    });
    if (records.empty()) continue;
    std::stable_sort(records.begin(), records.end(),
                     [](const TrackRecord& a, const TrackRecord& b) {
                       return std::tie(a.c, a.h, a.r, a.n) < std::tie(b.c, b.h, b.r, b.n);
                     });
    // A walk may visit more than 65,535 records: the count is written whole.
    const auto count = static_cast<std::uint32_t>(records.size());
    digest.add({lowByte(track), static_cast<std::uint8_t>(count),
                static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count >> 16),
                static_cast<std::uint8_t>(count >> 24)});
    for (const TrackRecord& record : records) {
      const int length = image.readFileBytes(record.headerOffset + D88Image::kSectorHeaderSize,
                                             data.data(), record.dataPresent);
      digest.add({lowByte(record.c), lowByte(record.h), lowByte(record.r), lowByte(record.n),
                  lowByte(record.deleted), lowByte(length), highByte(length)});
      digest.add(data.data(), static_cast<std::size_t>(length));
    }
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
  static std::vector<std::uint8_t> data(0xFFFF);
  Digest digest({DigestKind::kSha256});
  addContent(digest, image, tracks, data);
  return digest.hex(DigestKind::kSha256);
}
