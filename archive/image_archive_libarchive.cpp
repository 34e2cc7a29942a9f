// ImageArchive read through libarchive: every archive format and
// compression filter it knows, and a compressed file that holds no archive
// as one member (libarchive's "raw" format).

#include <archive.h>
#include <archive_entry.h>

#include "archive/image_archive.h"
#include "d88/d88_image.h"
#include "d88/file_signature.h"

namespace {

// The bytes libarchive asks the file for at a time.
constexpr std::size_t kBlockBytes = 64 * 1024;

// What reading a member's data up to a count gave.
enum class DataRead { kComplete, kReachedCount, kFailed };

}  // namespace

struct ImageArchive::State {
  archive* reader = nullptr;
  std::string path;
  std::size_t limit = kMemberLimit;
  std::string damage;
  std::string lastMember;  // the name of the member read last
  bool finished = false;
  bool damaged = false;  // to be reported by the next call of next()

  ~State() {
    if (reader != nullptr) archive_read_free(reader);
  }

  // Ends the reading with `reason`, libarchive's unless given, placed
  // after the last member read or in `member`.
  MemberRead fail(const std::string& member, const char* reason = nullptr) {
    if (reason == nullptr) reason = archive_error_string(reader);
    damage = reason != nullptr ? reason : "the archive can't be read";
    if (!member.empty()) {
      damage += " (in " + member + ")";
    } else if (!lastMember.empty()) {
      damage += " (after " + lastMember + ")";
    }
    finished = true;
    return MemberRead::kDamaged;
  }

  // Reads the member's data into `bytes` until it holds `count` bytes or
  // the member ends.
  DataRead readData(std::vector<std::uint8_t>& bytes, std::size_t count) {
    while (bytes.size() < count) {
      const std::size_t had = bytes.size();
      const std::size_t want = std::min(count - had, kBlockBytes);
      bytes.resize(had + want);
      const la_ssize_t got = archive_read_data(reader, bytes.data() + had, want);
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

bool archivesReadable() { return true; }

ImageArchive::ImageArchive() : state(std::make_unique<State>()) {}
ImageArchive::~ImageArchive() = default;

namespace {

archive* newReader() {
  archive* reader = archive_read_new();
  // Warnings about filters that need an outside program are no failure.
  archive_read_support_filter_all(reader);
  archive_read_support_format_all(reader);
  archive_read_support_format_raw(reader);
  return reader;
}

}  // namespace

bool ImageArchive::openFile(const std::string& path) {
  const std::size_t limit = state->limit;
  state = std::make_unique<State>();
  state->limit = limit;
  state->path = path;
  state->reader = newReader();
  if (archive_read_open_filename(state->reader, path.c_str(), kBlockBytes) != ARCHIVE_OK) {
    state->fail("");
    state->finished = false;
    state->damaged = true;
    return false;
  }
  return true;
}

bool ImageArchive::openMemory(const std::uint8_t* data, std::size_t size, const std::string& path) {
  const std::size_t limit = state->limit;
  state = std::make_unique<State>();
  state->limit = limit;
  state->path = path;
  state->reader = newReader();
  if (archive_read_open_memory(state->reader, data, size) != ARCHIVE_OK) {
    state->fail("");
    state->finished = false;
    state->damaged = true;
    return false;
  }
  return true;
}

void ImageArchive::setMemberLimit(std::size_t bytes) { state->limit = bytes; }

MemberRead ImageArchive::next(ArchiveMember* member) {
  State& s = *state;
  *member = ArchiveMember{};
  if (s.damaged) {
    s.damaged = false;
    s.finished = true;
    return MemberRead::kDamaged;
  }
  if (s.finished || s.reader == nullptr) return MemberRead::kEnd;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(s.reader, &entry);
    if (status == ARCHIVE_EOF) {
      s.finished = true;
      return MemberRead::kEnd;
    }
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return s.fail("");
    // Folders, links and devices hold no data to look at.
    if (archive_entry_filetype(entry) == AE_IFREG) break;
  }
  if (archive_format(s.reader) == ARCHIVE_FORMAT_RAW) {
    // Only a compressed file has a member of its own; any other file that
    // no archive format claims is read by "raw" as it is.
    if (archive_filter_count(s.reader) <= 1) {
      return s.fail("", "Unrecognized archive format");
    }
    member->name = decompressedName(s.path);
  } else {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) name = archive_entry_pathname_utf8(entry);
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
  const bool sizeKnown = archive_entry_size_is_set(entry) != 0;
  const std::uint64_t size = sizeKnown ? static_cast<std::uint64_t>(archive_entry_size(entry))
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
