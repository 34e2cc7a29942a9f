// ImageArchive read through libarchive: every archive format and
// compression filter it knows, and a compressed file that holds no archive
// as one member (libarchive's "raw" format). libarchive is called through
// the table of its functions that ArchiveLibrary loaded, each call that may
// decompress under the address-space bound.

#include <cerrno>

#include "address_space_bound.h"
#include "archive/image_archive.h"
#include "d88/d88_image.h"
#include "d88/file_signature.h"
#include "libarchive_functions.h"

namespace {

// The bytes libarchive asks the file for at a time.
constexpr std::size_t kBlockBytes = 64 * 1024;

// Room in the address-space bound for what the process maps besides the
// decompressors and the member being read while libarchive runs: the
// allocator's own growth, d88info's reading of the next file on its thread.
constexpr std::uint64_t kAddressSpaceSlack = std::uint64_t{32} << 20;

// What reading a member's data up to a count gave.
enum class DataRead { kComplete, kReachedCount, kFailed, kBound };

// What a member that is no regular file is, or nullptr for a folder, which
// is passed over without a word.
const char* otherKindName(unsigned fileType) {
  switch (fileType) {
    case AE_IFLNK:
      return "a symbolic link";
    case AE_IFCHR:
    case AE_IFBLK:
      return "a device";
    case AE_IFIFO:
      return "a FIFO";
    case AE_IFSOCK:
      return "a socket";
    default:
      return nullptr;
  }
}

}  // namespace

struct ImageArchive::State {
  const ArchiveLibrary* library = nullptr;
  const LibArchiveFunctions* la = nullptr;  // nullptr when it isn't loaded
  archive* reader = nullptr;
  std::string path;
  std::size_t limit = kMemberLimit;
  std::uint64_t decompressedLimit = kDecompressedLimit;
  std::optional<d88::RawGeometry> geometry;  // given for raw images
  std::uint64_t baseline = 0;  // the address space in use at the opening; 0 when unknown
  std::uint64_t passed = 0;    // bytes decompressed outside the filters: read, or skipped
  std::string damage;
  std::string lastMember;  // the name of the member read last
  bool finished = false;
  bool damaged = false;                          // to be reported by the next call of next()
  MemberRead openResult = MemberRead::kDamaged;  // what the failed opening reports
  bool anyMember = false;                        // a member was returned
  bool inMember = false;       // a member was returned whose data has not all been passed
  bool encrypted = false;      // that member is encrypted, so can't be decompressed
  bool sizeKnown = false;      // of that member
  std::uint64_t size = 0;      // that member's size, when known
  std::uint64_t consumed = 0;  // that member's bytes read so far

  explicit State(const ArchiveLibrary& library) : library(&library), la(library.functions()) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (reader != nullptr) la->archive_read_free(reader);
  }

  // The address-space bound while libarchive runs with `held` bytes of the
  // member's buffer mapped: what was in use at the opening, the member and
  // the decompressors' bound. 0, no bound, when the use isn't known.
  std::uint64_t addressLimit(std::size_t held) const {
    return baseline == 0 ? 0 : baseline + kDecoderMemoryLimit + held + kAddressSpaceSlack;
  }

  // Ends the reading with `reason`, libarchive's unless given, placed
  // after the last member read or in `member`. A failure for want of
  // memory, which only the bound gives, ends it as kMemoryBound.
  MemberRead fail(const std::string& member, const char* reason = nullptr) {
    const bool memory =
        reason == nullptr && reader != nullptr && la->archive_errno(reader) == ENOMEM;
    if (reason == nullptr) reason = la->archive_error_string(reader);
    damage = reason != nullptr ? reason : "the archive can't be read";
    if (!member.empty()) {
      damage += " (in " + member + ")";
    } else if (!lastMember.empty()) {
      damage += " (after " + lastMember + ")";
    }
    finished = true;
    return memory ? MemberRead::kMemoryBound : MemberRead::kDamaged;
  }

  // Makes the reader of every format and filter for an opening; false,
  // with the opening failed, when the library isn't loaded.
  bool start() {
    if (la == nullptr) {
      return openFailed(library->failure().empty() ? "libarchive is not loaded"
                                                   : library->failure().c_str());
    }
    baseline = addressSpaceInUse();
    reader = la->archive_read_new();
    // Warnings about filters that need an outside program are no failure.
    la->archive_read_support_filter_all(reader);
    la->archive_read_support_format_all(reader);
    la->archive_read_support_format_raw(reader);
    return true;
  }

  // Whether the opening that gave `status` succeeded.
  bool opened(int status) { return status == ARCHIVE_OK || openFailed(nullptr); }

  // Fails the opening with `reason`, libarchive's unless given, to be
  // reported by next(); false.
  bool openFailed(const char* reason) {
    openResult = fail("", reason);
    finished = false;
    damaged = true;
    return false;
  }

  // Whether the bytes are decompressed by a filter (gzip, xz, bzip2 around
  // a tar), which then counts them.
  bool filtered() const { return la->archive_filter_count(reader) > 1; }

  // The bytes decompressed from the archive so far.
  std::uint64_t decompressed() const {
    if (!filtered()) return passed;
    const la_int64_t bytes = la->archive_filter_bytes(reader, 0);
    return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
  }

  // Reads up to `want` bytes of the member's data to `into`, under the
  // address-space bound for `held` bytes held: the count, or -1.
  la_ssize_t readBlock(void* into, std::size_t want, std::size_t held) {
    const ScopedAddressSpaceLimit bound(addressLimit(held));
    const la_ssize_t got = la->archive_read_data(reader, into, want);
    if (got > 0) {
      passed += static_cast<std::uint64_t>(got);
      consumed += static_cast<std::uint64_t>(got);
    }
    return got;
  }

  // Reads the member's data into `bytes` until it holds `count` bytes or
  // the member ends.
  DataRead readData(std::vector<std::uint8_t>& bytes, std::size_t count) {
    while (bytes.size() < count) {
      if (decompressed() > decompressedLimit) return DataRead::kBound;
      const std::size_t had = bytes.size();
      const std::size_t want = std::min(count - had, kBlockBytes);
      bytes.resize(had + want);
      const la_ssize_t got = readBlock(bytes.data() + had, want, bytes.capacity());
      if (got < 0) {
        bytes.resize(had);
        return DataRead::kFailed;
      }
      bytes.resize(had + static_cast<std::size_t>(got));
      if (got == 0) return DataRead::kComplete;
    }
    return DataRead::kReachedCount;
  }

  // Whether libarchive passes a member without decompressing it: a format
  // that knows where each member's stored bytes end and doesn't compress
  // them as one stream.
  bool skipsWithoutDecompressing() const {
    if (filtered()) return false;
    switch (la->archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) {
      case ARCHIVE_FORMAT_ZIP:
      case ARCHIVE_FORMAT_LHA:
      case ARCHIVE_FORMAT_TAR:
      case ARCHIVE_FORMAT_CPIO:
      case ARCHIVE_FORMAT_AR:
        return true;
      default:
        return false;
    }
  }

  // Passes the rest of the member returned last, within the decompressed
  // limit: kEnd when it is passed, else how the reading ends.
  MemberRead passMember() {
    if (!inMember) return MemberRead::kEnd;
    inMember = false;
    // A compressed file's one member is its last: nothing after it is read.
    if (la->archive_format(reader) == ARCHIVE_FORMAT_RAW) return MemberRead::kEnd;
    if (skipsWithoutDecompressing() || encrypted ||
        (la->archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_7ZIP) {
      // 7-Zip skips what it must decompress (a solid block's earlier
      // members) itself, a size it knows, counted here first; so does a
      // format that holds an encrypted member, which can't be read here.
      if (!skipsWithoutDecompressing()) {
        const std::uint64_t rest = sizeKnown && size > consumed ? size - consumed : 0;
        if (passed + rest > decompressedLimit) return boundReached();
        passed += rest;
      }
      const ScopedAddressSpaceLimit bound(addressLimit(0));
      if (la->archive_read_data_skip(reader) != ARCHIVE_OK) return fail(lastMember);
      return MemberRead::kEnd;
    }
    // Any other is decompressed here, and counted as it goes.
    std::vector<std::uint8_t> scratch(kBlockBytes);
    for (;;) {
      if (decompressed() > decompressedLimit) return boundReached();
      const la_ssize_t got = readBlock(scratch.data(), scratch.size(), scratch.size());
      if (got < 0) return fail(lastMember);
      if (got == 0) return MemberRead::kEnd;
    }
  }

  // Ends the reading at the decompressed limit, in the member read last.
  MemberRead boundReached() {
    finished = true;
    return MemberRead::kBytesBound;
  }
};

ImageArchive::ImageArchive(const ArchiveLibrary& library)
    : state(std::make_unique<State>(library)) {}
ImageArchive::~ImageArchive() = default;

bool ImageArchive::readable() const { return state->la != nullptr; }

bool ImageArchive::openFile(const std::string& path) {
  const std::size_t limit = state->limit;
  const std::uint64_t decompressedLimit = state->decompressedLimit;
  const std::optional<d88::RawGeometry> geometry = state->geometry;
  state = std::make_unique<State>(*state->library);
  state->limit = limit;
  state->decompressedLimit = decompressedLimit;
  state->geometry = geometry;
  state->path = path;
  if (!state->start()) return false;
  const ScopedAddressSpaceLimit bound(state->addressLimit(0));
  return state->opened(
      state->la->archive_read_open_filename(state->reader, path.c_str(), kBlockBytes));
}

bool ImageArchive::openMemory(const std::uint8_t* data, std::size_t size, const std::string& path) {
  const std::size_t limit = state->limit;
  const std::uint64_t decompressedLimit = state->decompressedLimit;
  const std::optional<d88::RawGeometry> geometry = state->geometry;
  state = std::make_unique<State>(*state->library);
  state->limit = limit;
  state->decompressedLimit = decompressedLimit;
  state->geometry = geometry;
  state->path = path;
  if (!state->start()) return false;
  const ScopedAddressSpaceLimit bound(state->addressLimit(0));
  return state->opened(state->la->archive_read_open_memory(state->reader, data, size));
}

void ImageArchive::setMemberLimit(std::size_t bytes) { state->limit = bytes; }

void ImageArchive::setDecompressedLimit(std::uint64_t bytes) { state->decompressedLimit = bytes; }

void ImageArchive::setRawGeometry(const std::optional<d88::RawGeometry>& geometry) {
  state->geometry = geometry;
}

MemberRead ImageArchive::next(ArchiveMember* member) {
  State& s = *state;
  const LibArchiveFunctions* la = s.la;
  *member = ArchiveMember{};
  if (s.damaged) {
    s.damaged = false;
    s.finished = true;
    return s.openResult;
  }
  if (s.finished || s.reader == nullptr) return MemberRead::kEnd;
  const MemberRead passed = s.passMember();
  if (passed != MemberRead::kEnd) {
    member->name = s.lastMember;
    return passed;
  }
  if (s.anyMember && la->archive_format(s.reader) == ARCHIVE_FORMAT_RAW) {
    // A compressed file's one member has been read: there is no other.
    s.finished = true;
    return MemberRead::kEnd;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    int status = ARCHIVE_OK;
    {
      const ScopedAddressSpaceLimit bound(s.addressLimit(0));
      status = la->archive_read_next_header(s.reader, &entry);
    }
    if (status == ARCHIVE_EOF) {
      s.finished = true;
      return MemberRead::kEnd;
    }
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return s.fail("");
    // Folders hold no data to look at, and are no files to name.
    if (la->archive_entry_filetype(entry) != AE_IFDIR) break;
  }
  s.anyMember = true;
  s.inMember = true;
  s.encrypted = false;
  s.consumed = 0;
  s.sizeKnown = la->archive_entry_size_is_set(entry) != 0;
  s.size = s.sizeKnown ? static_cast<std::uint64_t>(la->archive_entry_size(entry)) : 0;
  if (la->archive_format(s.reader) == ARCHIVE_FORMAT_RAW) {
    // Only a compressed file has a member of its own; any other file that
    // no archive format claims is read by "raw" as it is.
    if (la->archive_filter_count(s.reader) <= 1) {
      return s.fail("", "Unrecognized archive format");
    }
    member->name = decompressedName(s.path);
  } else {
    const char* name = la->archive_entry_pathname(entry);
    if (name == nullptr) name = la->archive_entry_pathname_utf8(entry);
    member->name = name != nullptr ? name : "";
  }
  s.lastMember = member->name;

  // Links, devices and FIFOs hold no image, and an encrypted member can't
  // be read without its passphrase: each is named, and passed.
  const unsigned fileType = la->archive_entry_filetype(entry);
  if (la->archive_entry_hardlink(entry) != nullptr || fileType != AE_IFREG) {
    member->otherKind =
        la->archive_entry_hardlink(entry) != nullptr ? "a hard link" : otherKindName(fileType);
    if (member->otherKind == nullptr) member->otherKind = "no regular file";
    return MemberRead::kSkipped;
  }
  if (la->archive_entry_is_encrypted(entry) != 0) {
    s.encrypted = true;
    return MemberRead::kEncrypted;
  }

  // The first header tells an image that isn't named as one.
  std::vector<std::uint8_t>& bytes = member->bytes;
  const std::size_t head =
      std::max<std::size_t>(d88::D88Image::kDiskHeaderSize, d88::kSignatureBytes);
  const DataRead headRead = s.readData(bytes, head);
  if (headRead == DataRead::kFailed || headRead == DataRead::kBound) {
    std::vector<std::uint8_t>().swap(bytes);
    return headRead == DataRead::kBound ? s.boundReached() : s.fail(member->name);
  }
  const bool named = hasImageExtension(member->name);
  // What a member that proves no image looks like, by its first bytes.
  const d88::FileSignature* signature = d88::findFileSignature(bytes.data(), bytes.size());
  const auto skipped = [&] {
    member->looksLike = signature != nullptr ? signature->looksLike : nullptr;
    std::vector<std::uint8_t>().swap(bytes);
    return MemberRead::kSkipped;
  };
  // A size not known yet (a compressed file's member) is at most the
  // member limit, and the header is checked again once the member is read.
  const std::uint64_t size = s.sizeKnown                       ? s.size
                             : headRead == DataRead::kComplete ? bytes.size()
                                                               : s.limit;
  const d88::RawGeometry* given = s.geometry ? &*s.geometry : nullptr;
  if (!named && !mayHoldImage(bytes.data(), bytes.size(), size, given)) return skipped();
  if (s.sizeKnown && size > s.limit) {
    std::vector<std::uint8_t>().swap(bytes);
    return MemberRead::kTooLarge;
  }
  if (s.sizeKnown) bytes.reserve(static_cast<std::size_t>(size));
  const DataRead rest = s.readData(bytes, s.limit + 1);
  if (rest == DataRead::kFailed || rest == DataRead::kBound) {
    std::vector<std::uint8_t>().swap(bytes);
    return rest == DataRead::kBound ? s.boundReached() : s.fail(member->name);
  }
  if (bytes.size() > s.limit) {
    std::vector<std::uint8_t>().swap(bytes);
    return MemberRead::kTooLarge;
  }
  // The one rule for every member, as for files.
  if (!named && !memberIsImage(bytes.data(), bytes.size(), given)) return skipped();
  return MemberRead::kImage;
}

const std::string& ImageArchive::damage() const { return state->damage; }
