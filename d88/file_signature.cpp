#include "d88/file_signature.h"

#include <cstring>

namespace d88 {

namespace {

struct Magic {
  std::size_t offset;  // where the magic bytes lie in the file
  const char* bytes;
  std::size_t length;
  FileSignature signature;
};

// Longer and more specific magics first: "MZ" and "BZh" are short enough to
// begin other things.
const Magic kMagics[] = {
    {0, "PK\x03\x04", 4, {"a ZIP archive", true}},
    {0, "PK\x05\x06", 4, {"a ZIP archive", true}},  // an empty one
    {0, "PK\x07\x08", 4, {"a ZIP archive", true}},  // a spanned one
    {0, "7z\xBC\xAF\x27\x1C", 6, {"a 7-Zip archive", true}},
    {0, "Rar!\x1A\x07", 6, {"a RAR archive", true}},
    {0,
     "\xFD"
     "7zXZ\x00",
     6,
     {"an xz-compressed file", true}},
    {0, "\x1F\x8B", 2, {"a gzip-compressed file", true}},
    {0, "BZh", 3, {"a bzip2-compressed file", true}},
    {257, "ustar", 5, {"a tar archive", true}},
    // LHA: a header size and checksum, then the method "-lh5-", "-lz4-", ...
    {2, "-lh", 3, {"an LHA archive", true}},
    {2, "-lz", 3, {"an LHA archive", true}},
    {0, "MSCF", 4, {"a Cabinet archive", true}},
    {0, "MV - CPC", 8, {"a CPC disk image (DSK)", false}},
    {0, "EXTENDED CPC DSK", 16, {"a CPC disk image (extended DSK)", false}},
    {0, "HXCPICFE", 8, {"an HFE disk image", false}},
    {0, "IMD ", 4, {"an ImageDisk image (IMD)", false}},
    {0, "TD\x00", 3, {"a Teledisk image (TD0)", false}},
    {0, "td\x00", 3, {"a Teledisk image (TD0)", false}},
    {0, "CAPS", 4, {"an IPF disk image", false}},
    {0, "SCP", 3, {"a SuperCard Pro flux image", false}},
    {0,
     "\x7F"
     "ELF",
     4,
     {"an ELF program", false}},
    {0, "MZ", 2, {"a Windows or DOS program", false}},
    {0, "%PDF-", 5, {"a PDF document", false}},
    {0, "\x89PNG\r\n\x1A\n", 8, {"a PNG picture", false}},
    {0, "\xFF\xD8\xFF", 3, {"a JPEG picture", false}},
    {0, "GIF8", 4, {"a GIF picture", false}},
    {0, "<!DOCTYPE", 9, {"an HTML page", false}},
    {0, "<html", 5, {"an HTML page", false}},
};

}  // namespace

const FileSignature* findFileSignature(const std::uint8_t* head, std::size_t size) {
  for (const Magic& magic : kMagics) {
    if (magic.offset + magic.length <= size &&
        std::memcmp(head + magic.offset, magic.bytes, magic.length) == 0) {
      return &magic.signature;
    }
  }
  return nullptr;
}

}  // namespace d88
