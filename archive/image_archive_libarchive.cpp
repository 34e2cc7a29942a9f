// ImageArchive read through libarchive: every archive format and
// compression filter it knows, and a compressed file that holds no archive
// as one member (libarchive's "raw" format). libarchive is called through
// the table of its functions that ArchiveLibrary loaded.

#include "archive/image_archive.h"
#include "d88/d88_image.h"
#include "d88/file_signature.h"
#include "libarchive_functions.h"

namespace {

// The bytes libarchive asks the file for at a time.
constexpr std::size_t kBlockBytes = 64 * 1024;

// What reading a member's data up to a count gave.
enum class DataRead { kComplete, kReachedCount, kFailed };

}  // namespace

struct ImageArchive::State {
  const ArchiveLibrary* library = nullptr;
  const LibArchiveFunctions* la = nullptr;  // nullptr when it isn't loaded
  archive* reader = nullptr;
  std::string path;
  std::size_t limit = kMemberLimit;
  std::string damage;
  std::string lastMember;  // the name of the member read last
  bool finished = false;
  bool damaged = false;  // to be reported by the next call of next()

  explicit State(const ArchiveLibrary& library) : library(&library), la(library.functions()) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (reader != nullptr) la->archive_read_free(reader);
  }

  // Ends the reading with `reason`, libarchive's unless given, placed
  // after the last member read or in `member`.
  MemberRead fail(const std::string& member, const char* reason = nullptr) {
    if (reason == nullptr) reason = la->archive_error_string(reader);
    damage = reason != nullptr ? reason : "the archive can't be read";
    if (!member.empty()) {
      damage += " (in " + member + ")";
    } else if (!lastMember.empty()) {
      damage += " (after " + lastMember + ")";
    }
    finished = true;
    return MemberRead::kDamaged;
  }

  // Makes the reader of every format and filter for an opening; false,
  // with the opening failed, when the library isn't loaded.
  bool start() {
    if (la == nullptr) {
      return openFailed(library->failure().empty() ? "libarchive is not loaded"
                                                   : library->failure().c_str());
    }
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
    fail("", reason);
    finished = false;
    damaged = true;
    return false;
  }

  // Reads the member's data into `bytes` until it holds `count` bytes or
  // the member ends.
  DataRead readData(std::vector<std::uint8_t>& bytes, std::size_t count) {
    while (bytes.size() < count) {
      const std::size_t had = bytes.size();
      const std::size_t want = std::min(count - had, kBlockBytes);
      bytes.resize(had + want);
      const la_ssize_t got = la->archive_read_data(reader, bytes.data() + had, want);
      if (got < 0) {
        bytes.resize(had);
        return DataRead::kFailed;
      }
      bytes.resize(had + static_cast<std::size_t>(got));
      if (got == 0) return DataRead::kComplete;
    }
    return DataRead::kReachedCount;
  }
};

ImageArchive::ImageArchive(const ArchiveLibrary& library)
    : state(std::make_unique<State>(library)) {}
ImageArchive::~ImageArchive() = default;

bool ImageArchive::readable() const { return state->la != nullptr; }

bool ImageArchive::openFile(const std::string& path) {
  const std::size_t limit = state->limit;
  state = std::make_unique<State>(*state->library);
  state->limit = limit;
  state->path = path;
  return state->start() && state->opened(state->la->archive_read_open_filename(
                               state->reader, path.c_str(), kBlockBytes));
}

bool ImageArchive::openMemory(const std::uint8_t* data, std::size_t size, const std::string& path) {
  const std::size_t limit = state->limit;
  state = std::make_unique<State>(*state->library);
  state->limit = limit;
  state->path = path;
  return state->start() &&
         state->opened(state->la->archive_read_open_memory(state->reader, data, size));
}

void ImageArchive::setMemberLimit(std::size_t bytes) { state->limit = bytes; }

MemberRead ImageArchive::next(ArchiveMember* member) {
  State& s = *state;
  const LibArchiveFunctions* la = s.la;
  *member = ArchiveMember{};
  if (s.damaged) {
    s.damaged = false;
    s.finished = true;
    return MemberRead::kDamaged;
  }
  if (s.finished || s.reader == nullptr) return MemberRead::kEnd;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = la->archive_read_next_header(s.reader, &entry);
    if (status == ARCHIVE_EOF) {
      s.finished = true;
      return MemberRead::kEnd;
    }
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return s.fail("");
    // Folders, links and devices hold no data to look at.
    if (la->archive_entry_filetype(entry) == AE_IFREG) break;
  }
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

  // The first header tells an image that isn't named as one.
  std::vector<std::uint8_t>& bytes = member->bytes;
  const std::size_t head =
      std::max<std::size_t>(d88::D88Image::kDiskHeaderSize, d88::kSignatureBytes);
  const DataRead headRead = s.readData(bytes, head);
  if (headRead == DataRead::kFailed) {
    bytes.clear();
    return s.fail(member->name);
  }
  const bool sizeKnown = la->archive_entry_size_is_set(entry) != 0;
  const std::uint64_t size = sizeKnown ? static_cast<std::uint64_t>(la->archive_entry_size(entry))
                             : headRead == DataRead::kComplete ? bytes.size()
                                                               : s.limit;
  if (!hasImageExtension(member->name) && !plausibleD88Header(bytes.data(), bytes.size(), size)) {
    const d88::FileSignature* signature = d88::findFileSignature(bytes.data(), bytes.size());
    member->looksLike = signature != nullptr ? signature->looksLike : nullptr;
    bytes.clear();
    return MemberRead::kSkipped;
  }
  if (sizeKnown && size > s.limit) {
    bytes.clear();
    return MemberRead::kTooLarge;
  }
  if (sizeKnown) bytes.reserve(static_cast<std::size_t>(size));
  const DataRead rest = s.readData(bytes, s.limit + 1);
  if (rest == DataRead::kFailed) {
    std::vector<std::uint8_t>().swap(bytes);
    return s.fail(member->name);
  }
  if (bytes.size() > s.limit) {
    std::vector<std::uint8_t>().swap(bytes);
    return MemberRead::kTooLarge;
  }
  return MemberRead::kImage;
}

const std::string& ImageArchive::damage() const { return state->damage; }
