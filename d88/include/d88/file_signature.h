// What a file that isn't a D88 image looks like, told by the first bytes
// that other formats begin with: archives and compressed files (which
// people hand over in place of the image inside them), other disk-image
// formats and common files. A D88 file has no signature of its own (it
// starts with a disk name), so this only ever names what a file is not.

#ifndef D88_FILE_SIGNATURE_H_
#define D88_FILE_SIGNATURE_H_

#include <cstddef>
#include <cstdint>

namespace d88 {

struct FileSignature {
  const char* looksLike;  // "a ZIP archive", "a gzip-compressed file", ...
  bool archive;           // an archive or a compressed file, whose members may be images
};

// The bytes at the start of a file that a signature can need: the tar
// header's magic lies at 257..262.
constexpr std::size_t kSignatureBytes = 512;

// The format whose signature `head` (the first `size` bytes of a file,
// kSignatureBytes of them where the file has that many) starts with, or
// nullptr when none is known.
const FileSignature* findFileSignature(const std::uint8_t* head, std::size_t size);

}  // namespace d88

#endif  // D88_FILE_SIGNATURE_H_
