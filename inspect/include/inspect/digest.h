// Digest: running CRC-32, MD5, SHA-1 and SHA-256 sums of a stream of bytes, all
// computed by a well-kept library rather than by code of our own. The
// native builds use libgcrypt (digest_gcrypt.cpp); the web build uses the
// page's JavaScript libraries (digest_web.cpp).

#ifndef INSPECT_DIGEST_H_
#define INSPECT_DIGEST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

enum class DigestKind { kCrc32, kSha1, kSha256, kMd5 };

// Whether a Digest may be used on a thread of its own. The page's
// JavaScript libraries live on its main thread only.
extern const bool kDigestOnAnyThread;

class Digest {
 public:
  // A digest that computes each of `kinds` over the same bytes.
  explicit Digest(const std::vector<DigestKind>& kinds);
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  ~Digest();

  void add(const std::uint8_t* bytes, std::size_t size);
  void add(std::initializer_list<std::uint8_t> bytes) { add(bytes.begin(), bytes.size()); }
  // The sum of `kind` (one of those given) over the bytes added so far, in
  // lower-case hex; the CRC-32 is that of zlib and zip, most significant
  // digit first. Nothing may be added after it.
  std::string hex(DigestKind kind);
  // The SHA-256 (which must be one of those given) as its 32 bytes, on the
  // same terms.
  std::array<std::uint8_t, 32> sha256();

 private:
  void* state;  // the library's own
};

// The SHA-256 of `size` bytes, at once: for many small inputs, each
// without a Digest of its own.
std::array<std::uint8_t, 32> sha256Of(const std::uint8_t* bytes, std::size_t size);

#endif  // INSPECT_DIGEST_H_
