// The web build's Digest: the page embeds well-kept JavaScript libraries
// (js-md5, js-sha1, js-sha256 and SheetJS's crc-32, from the npm registry), and each
// digest is an object of theirs in a table of the page, reached by number.

#include <emscripten.h>

#include <cstdint>

#include "inspect/digest.h"

const bool kDigestOnAnyThread = false;

namespace {

// clang-format off
EM_JS(int, openDigest, (int crc32, int sha1, int sha256, int md5), {
  if (!Module.digests) Module.digests = {next: 1};
  const id = Module.digests.next++;
  Module.digests[id] = {
    crc32: crc32 ? 0 : null,
    sha1: sha1 ? globalThis.sha1.create() : null,
    sha256: sha256 ? globalThis.sha256.create() : null,
    md5: md5 ? globalThis.md5.create() : null
  };
  return id;
});

EM_JS(void, addToDigest, (int id, const std::uint8_t* bytes, int size), {
  const digest = Module.digests[id];
  const data = HEAPU8.subarray(bytes, bytes + size);
  if (digest.crc32 !== null) digest.crc32 = CRC32.buf(data, digest.crc32);
  if (digest.sha1) digest.sha1.update(data);
  if (digest.sha256) digest.sha256.update(data);
  if (digest.md5) digest.md5.update(data);
});

// The sum in hex, written as a C string of up to 64 digits into `dest`.
EM_JS(void, digestHex, (int id, int kind, char* dest), {
  const digest = Module.digests[id];
  const text = kind === 0 ? (digest.crc32 >>> 0).toString(16).padStart(8, "0")
             : kind === 1 ? digest.sha1.hex() : kind === 2 ? digest.sha256.hex() : digest.md5.hex();
  stringToUTF8(text, dest, 65);
});

EM_JS(void, closeDigest, (int id), { delete Module.digests[id]; });
// clang-format on

int idOf(void* state) { return static_cast<int>(reinterpret_cast<std::intptr_t>(state)); }

}  // namespace

Digest::Digest(const std::vector<DigestKind>& kinds) {
  bool crc32 = false, sha1 = false, sha256 = false, md5 = false;
  for (const DigestKind kind : kinds) {
    crc32 |= kind == DigestKind::kCrc32;
    sha1 |= kind == DigestKind::kSha1;
    sha256 |= kind == DigestKind::kSha256;
    md5 |= kind == DigestKind::kMd5;
  }
  state = reinterpret_cast<void*>(static_cast<std::intptr_t>(openDigest(crc32, sha1, sha256, md5)));
}

Digest::~Digest() { closeDigest(idOf(state)); }

void Digest::add(const std::uint8_t* bytes, std::size_t size) {
  addToDigest(idOf(state), bytes, static_cast<int>(size));
}

std::string Digest::hex(DigestKind kind) {
  char text[65] = {};
  digestHex(idOf(state), static_cast<int>(kind), text);
  return text;
}

std::array<std::uint8_t, 32> Digest::sha256() {
  const std::string text = hex(DigestKind::kSha256);
  const auto nibble = [](char digit) {
    return static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
  };
  std::array<std::uint8_t, 32> value{};
  for (std::size_t at = 0; at + 1 < text.size() && at / 2 < value.size(); at += 2) {
    value[at / 2] = static_cast<std::uint8_t>(nibble(text[at]) << 4 | nibble(text[at + 1]));
  }
  return value;
}

std::array<std::uint8_t, 32> sha256Of(const std::uint8_t* bytes, std::size_t size) {
  Digest digest({DigestKind::kSha256});
  digest.add(bytes, size);
  return digest.sha256();
}
