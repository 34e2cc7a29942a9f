/*
 * Computes checksums through libgcrypt: one handle, kept in the object's untyped state, runs the
 * algorithms asked for over the same bytes. The constructor opens it, add() feeds it piece by
 * piece, and hex() and sha256() read results from it. The first read finalizes the handle, so all
 * the bytes have to be added before it. sha256Of() hashes a single buffer without opening a
 * handle.
 */
#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "inspect/digest.h"

const bool kDigestOnAnyThread = true;

namespace {

int algorithmOf(DigestKind kind) {
  switch (kind) {
    case DigestKind::kCrc32:
      return GCRY_MD_CRC32;
    case DigestKind::kSha1:
      return GCRY_MD_SHA1;
    case DigestKind::kMd5:
      return GCRY_MD_MD5;
    case DigestKind::kSha256:
      break;
  }
  return GCRY_MD_SHA256;
}

gcry_md_hd_t handleOf(void* state) { return static_cast<gcry_md_hd_t>(state); }

// The library is made ready once, before its first use.
void initialize() {
  // A local static is initialized once even when several threads arrive together, and libgcrypt
  // wants its version check before its other calls.
  static const bool ready = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
}

}  // namespace

Digest::Digest(const std::vector<DigestKind>& kinds) {
  initialize();
  gcry_md_hd_t handle = nullptr;
  if (gcry_md_open(&handle, 0, 0) != 0) throw std::runtime_error("libgcrypt: no digest");
  for (const DigestKind kind : kinds) gcry_md_enable(handle, algorithmOf(kind));
  state = handle;
}

Digest::~Digest() { gcry_md_close(handleOf(state)); }

void Digest::add(const std::uint8_t* bytes, std::size_t size) {
  gcry_md_write(handleOf(state), bytes, size);
}

std::string Digest::hex(DigestKind kind) {
  const int algorithm = algorithmOf(kind);
  const unsigned char* value = gcry_md_read(handleOf(state), algorithm);
  const unsigned length = gcry_md_get_algo_dlen(algorithm);
  static const char kDigits[] = "0123456789abcdef";
  std::string text(2 * length, '0');
  for (unsigned i = 0; i < length; ++i) {
    // The high nibble comes first: 0xA7 becomes "a7", so the 20 bytes of a SHA-1 fill 40 digits.
    text[2 * i] = kDigits[value[i] >> 4];
    text[2 * i + 1] = kDigits[value[i] & 0xF];
  }
  return text;
}

std::array<std::uint8_t, 32> Digest::sha256() {
  std::array<std::uint8_t, 32> value{};
  const unsigned char* read = gcry_md_read(handleOf(state), GCRY_MD_SHA256);
  std::copy(read, read + value.size(), value.begin());
  return value;
}

std::array<std::uint8_t, 32> sha256Of(const std::uint8_t* bytes, std::size_t size) {
  initialize();
  std::array<std::uint8_t, 32> value{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, value.data(), bytes, size);
  return value;
}
