/*
 * Computes several message digests in one pass over the same bytes with libgcrypt. The constructor
 * opens a handle with the requested algorithms enabled and keeps it in `state`; `add` feeds it,
 * `hex` reads a value out as lowercase text, and the destructor closes it.
 */
#include <gcrypt.h>

#include <stdexcept>

#include "info/digest.h"

const bool kDigestOnAnyThread = true;

namespace {

int algorithmOf(DigestKind kind) {
  switch (kind) {
    case DigestKind::kCrc32:
      return GCRY_MD_CRC32;
    case DigestKind::kSha1:
      return GCRY_MD_SHA1;
    case DigestKind::kSha256:
      break;
  }
  return GCRY_MD_SHA256;
}

gcry_md_hd_t handleOf(void* state) { return static_cast<gcry_md_hd_t>(state); }

}  // namespace

Digest::Digest(std::initializer_list<DigestKind> kinds) {
  // A static initialiser runs once, even when threads construct digests together, so the library's
  // setup is finished before a handle is opened.
  static const bool ready = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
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
  // Reading finalises the handle, so the bytes must be added before.
  const unsigned char* value = gcry_md_read(handleOf(state), algorithm);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < gcry_md_get_algo_dlen(algorithm); ++i) {
    text += kDigits[value[i] >> 4];
    text += kDigits[value[i] & 0xF];
  }
  return text;
}
