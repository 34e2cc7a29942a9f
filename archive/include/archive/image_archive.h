// ImageArchive reads the disk images that an archive (ZIP, 7-Zip, LHA, RAR,
// tar, Cabinet) or a compressed file (gzip, xz, bzip2) holds, one member at
// a time, each into memory, so that D88Image::openBytes() can open it as it
// opens a file. No member is written anywhere. Archives inside the archive
// are not opened.
//
// A member is a disk image when its name ends in one of the usual image
// extensions (D88's .d88 .d77 .d68 .d98 .88d, raw images' .2d .2dd .2hd .hdm
// .xdf .dsk .img, any case), or when it is one by the rule that judges
// files (d88/image_file_check.h): its first bytes are looked at first (a
// plausible D88 disk header, a FAT boot sector, or a raw image's size), and
// the member as a whole once it is read; other members, links, devices and
// encrypted members are named and skipped. An image member over the member limit is named and not
// read.
//
// No archive can make the reading take more than two bounds: the memory its
// decompressors may take (kDecoderMemoryLimit, whatever the archive's
// headers ask for) and the bytes decompressed from one archive in all
// (kDecompressedLimit), the skipped members' too. Members are skipped
// without being decompressed where the format allows it (ZIP, LHA, a tar or
// cpio archive that isn't compressed); the rest are decompressed to be
// passed, and counted.
//
// The reading is done by libarchive, through an ArchiveLibrary that the tool
// loads when it first needs it; where that library isn't loaded, and in a
// build that reads no archives (archivesReadable() is false), every open
// fails.

#ifndef ARCHIVE_IMAGE_ARCHIVE_H_
#define ARCHIVE_IMAGE_ARCHIVE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_library.h"
#include "d88/d88_image.h"
#include "d88/file_signature.h"
#include "d88/raw_image.h"

// What the tools say of an archive where they read none: "this build reads
// no archives: unpack it first", on Windows with the way to do it.
// Written once per platform (no_archives_posix.cpp, no_archives_windows.cpp).
std::string noArchivesText();

// The most bytes one member may hold to be read: far more than any floppy
// image, little enough to hold in memory.
constexpr std::size_t kMemberLimit = std::size_t{64} << 20;

// The most memory the decompressors may take for one archive, beyond what
// the reading holds itself (the member being read).
constexpr std::size_t kDecoderMemoryLimit = std::size_t{256} << 20;

// The most bytes decompressed from one archive, skipped members included.
constexpr std::uint64_t kDecompressedLimit = std::uint64_t{1} << 30;

// What next() found.
enum class MemberRead {
  kImage,      // a disk image: its name and all its bytes
  kSkipped,    // a member that is no disk image: its name only
  kTooLarge,   // a disk image over the member limit: its name only, not read
  kEncrypted,  // an encrypted member: its name only, not read
  kEnd,        // the archive holds no more members
  kDamaged,    // reading stopped at damage: damage() says what libarchive found
  // Reading stopped because a decompressor asked for more memory than
  // kDecoderMemoryLimit: the member being read when it did (no name when
  // it was at the opening), the rest not read.
  kMemoryBound,
  // Reading stopped because passing the member named would decompress more
  // than the decompressed limit: it and the members after it not read.
  kBytesBound,
};

struct ArchiveMember {
  std::string name;  // the member's path inside the archive
  std::vector<std::uint8_t> bytes;
  // For a skipped member that is itself an archive or another known kind of
  // file: what it looks like ("a ZIP archive"), else nullptr.
  const char* looksLike = nullptr;
  // For a skipped member that is no regular file: what it is ("a symbolic
  // link", "a hard link", "a device", "a FIFO", "a socket"), else nullptr.
  const char* otherKind = nullptr;
};

// What the file open in `image` looks like by its first bytes when it is an
// archive or a compressed file; nullptr when it is neither.
const d88::FileSignature* archiveSignature(d88::D88Image& image);

// Whether `name` ends in one of the usual disk-image extensions, in any case.
bool hasImageExtension(const std::string& name);

// Whether the first `headSize` bytes of a member of `memberSize` bytes may
// begin a disk image, D88 or raw: a plausible D88 disk header (below), a FAT
// boot sector, or a length that a raw geometry fits (the table's, or
// `given` when it is set).
bool mayHoldImage(const std::uint8_t* head, std::size_t headSize, std::uint64_t memberSize,
                  const d88::RawGeometry* given);

// Whether the `size` bytes at `bytes`, a whole member, are a disk image by
// the rule that judges files, with `given` the geometry given for raw
// images (or null).
bool memberIsImage(const std::uint8_t* bytes, std::size_t size, const d88::RawGeometry* given);

// Whether the first `headSize` bytes of a member of `memberSize` bytes begin
// with a plausible D88 disk header: the whole 688-byte header is there and
// its size field, the distance to the next disk, is at least the header's
// size and at most the member's.
bool plausibleD88Header(const std::uint8_t* head, std::size_t headSize, std::uint64_t memberSize);

// The name of the one member of a compressed file at `path`: the file's name
// without its directories and without the compression suffix (".gz", ".xz",
// ".bz2", ".z", ".lz", ".lzma", ".zst", any case); the name with ".out"
// added when it has none of them.
std::string decompressedName(const std::string& path);

class ImageArchive {
 public:
  // Reads through `library`, which must outlive this reader.
  explicit ImageArchive(const ArchiveLibrary& library);
  ~ImageArchive();
  ImageArchive(const ImageArchive&) = delete;
  ImageArchive& operator=(const ImageArchive&) = delete;

  // Opens the archive or compressed file at `path`, or the `size` bytes at
  // `data` (which must outlive the reading) that came from a file named
  // `path`. Returns false, with damage() saying why, when it can't be read
  // as an archive at all; next() then returns kDamaged.
  bool openFile(const std::string& path);
  bool openMemory(const std::uint8_t* data, std::size_t size, const std::string& path);

  // Whether archives can be read: whether the library is loaded.
  bool readable() const;

  // Sets the member limit (kMemberLimit until set), for tests.
  void setMemberLimit(std::size_t bytes);
  // Sets the decompressed limit (kDecompressedLimit until set), for tests.
  void setDecompressedLimit(std::uint64_t bytes);
  // Sets the geometry given for raw images, by which a member of its size
  // is judged (none until set).
  void setRawGeometry(const std::optional<d88::RawGeometry>& geometry);

  // Reads the next member in archive order into `*member`. After kEnd,
  // kDamaged, kMemoryBound or kBytesBound, every later call returns kEnd.
  MemberRead next(ArchiveMember* member);

  // libarchive's reason for the damage that next() or the open reported.
  const std::string& damage() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

#endif  // ARCHIVE_IMAGE_ARCHIVE_H_
