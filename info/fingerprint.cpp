#include "info/fingerprint.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

// Bytes read from the file at a time for the stored checksums.
constexpr int kChunkBytes = 1 << 20;

// One libgcrypt digest context over one or more algorithms.
class Digest {
 public:
  explicit Digest(std::initializer_list<int> algorithms) {
    static const bool ready = [] {
      gcry_check_version(nullptr);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
      return true;
    }();
    (void)ready;
    if (gcry_md_open(&handle, 0, 0) != 0) throw std::runtime_error("libgcrypt: no digest");
    for (const int algorithm : algorithms) gcry_md_enable(handle, algorithm);
  }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  ~Digest() { gcry_md_close(handle); }

  void add(const std::uint8_t* bytes, std::size_t size) { gcry_md_write(handle, bytes, size); }
  void add(std::initializer_list<std::uint8_t> bytes) { add(bytes.begin(), bytes.size()); }
  std::string hex(int algorithm) {
    const unsigned char* value = gcry_md_read(handle, algorithm);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < gcry_md_get_algo_dlen(algorithm); ++i) {
      text += kDigits[value[i] >> 4];
      text += kDigits[value[i] & 0xF];
    }
    return text;
  }

 private:
  gcry_md_hd_t handle = nullptr;
};

std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t highByte(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

void addContent(Digest& digest, D88Image& image, std::vector<std::uint8_t>& data) {
  std::vector<TrackRecord> records;
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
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
    const int count = static_cast<int>(records.size());
    digest.add({lowByte(track), lowByte(count), highByte(count)});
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
                                                  std::uint32_t sizeField) {
  const std::int64_t end = std::min(fileOffset + std::int64_t{sizeField}, image.fileSize());
  auto finish = [](Digest& digest) {
    DiskFingerprint fingerprint;
    fingerprint.crc32 = digest.hex(GCRY_MD_CRC32);
    fingerprint.sha1 = digest.hex(GCRY_MD_SHA1);
    return fingerprint;
  };
  if (const std::uint8_t* memory = image.fileMemory()) {
    return std::async(std::launch::async, [=] {
      Digest digest({GCRY_MD_CRC32, GCRY_MD_SHA1});
      if (end > fileOffset) {
        digest.add(memory + fileOffset, static_cast<std::size_t>(end - fileOffset));
      }
      return finish(digest);
    });
  }
  return std::async(std::launch::deferred, [&image, fileOffset, end, finish] {
    std::vector<std::uint8_t> buffer(kChunkBytes);
    Digest digest({GCRY_MD_CRC32, GCRY_MD_SHA1});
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

std::string contentSha256(D88Image& image) {
  static std::vector<std::uint8_t> data(0xFFFF);
  Digest digest({GCRY_MD_SHA256});
  addContent(digest, image, data);
  return digest.hex(GCRY_MD_SHA256);
}
