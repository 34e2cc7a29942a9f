#include "d88/d88_image.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "d88/coding.h"
#include "d88/format.h"
#include "d88/sort_by_key.h"

namespace d88 {

namespace {

// The largest size code whose sector size, 128 << n, is still a positive int.
constexpr int kMaxSizeCode = 23;

// A walk crosses a straight run of records read before at once when it is
// at least this long, and steps through a shorter one.
constexpr int kStraightRunToCross = 64;

// The records that a chain's first step passes at least, enough for a few
// tracks of an ordinary disk at once.
constexpr int kFirstIndexStep = 64;

// Added to a chain position less a count (at least 1 - 65,535) to keep it
// from going below 0.
constexpr std::uint32_t kCountBias = 65535;

// The records a chain holds at most, so that its positions and biased walk
// starts fit in 32 bits; the memory they would take ends a run long before.
constexpr std::size_t kMostChainRecords = 0xFFFF0000u;

// Offsets and sizes are held as signed 32-bit values; a disk that would start
// past this offset is out of reach.
constexpr std::int64_t kMaxFileOffset = std::numeric_limits<std::int32_t>::max();

// A 32-bit field held in a signed int: values of 2^31 and more become
// negative, which the track lookup treats as absent.
int toSigned32(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// A record's C, H, R and N as one number, to look it up by.
std::uint32_t recordKey(int c, int h, int r, int n) {
  return static_cast<std::uint32_t>(c) << 24 | static_cast<std::uint32_t>(h) << 16 |
         static_cast<std::uint32_t>(r) << 8 | static_cast<std::uint32_t>(n);
}

// Where the records read so far lie, to find the one a walk reaches: a bit
// per byte from the disk's start says whether a header was read there, and
// the records, in the order they were read, fall into runs of growing
// offsets, each searched by halves.
class RecordsByOffset {
 public:
  RecordsByOffset(const std::vector<SharedWalks::Record>& records, std::int64_t base)
      : records(records), base(base) {}

  // The index of the record whose header lies at `offset`, or -1.
  int find(std::int64_t offset) const {
    const std::int64_t bit = offset - base;
    if (bit < 0 || bit >= static_cast<std::int64_t>(read.size()) ||
        !read[static_cast<std::size_t>(bit)]) {
      return -1;
    }
    for (std::size_t run = 0; run < runStarts.size(); ++run) {
      const auto first = records.begin() + runStarts[run];
      const auto last =
          run + 1 < runStarts.size() ? records.begin() + runStarts[run + 1] : records.end();
      const auto found = std::lower_bound(first, last, offset,
                                          [](const SharedWalks::Record& record, std::int64_t at) {
                                            return record.headerOffset < at;
                                          });
      if (found != last && found->headerOffset == offset) {
        return static_cast<int>(found - records.begin());
      }
    }
    return -1;
  }

  // Notes the record just added at the end of `records`.
  void added() {
    const std::int64_t offset = records.back().headerOffset;
    if (records.size() == 1 || records[records.size() - 2].headerOffset > offset) {
      runStarts.push_back(static_cast<std::ptrdiff_t>(records.size() - 1));
    }
    const auto bit = static_cast<std::size_t>(offset - base);
    if (bit >= read.size()) read.resize(std::max(bit + 1, 2 * read.size()), false);
    read[bit] = true;
  }

 private:
  const std::vector<SharedWalks::Record>& records;
  std::int64_t base;
  std::vector<bool> read;
  std::vector<std::ptrdiff_t> runStarts;  // where each run begins in `records`
};

// What a walk needs of each record at each step, kept apart from the rest
// so that walks over records already read go through them quickly: the
// record a walk goes on to (-1 while none has), and the position in a walk
// at which its count ends the walk.
struct WalkStep {
  int next = -1;
  int lastPosition = 0;
};

// Takes a walk over records read before without visiting each: along a
// straight run, where each record's successor is the next record read, a
// walk that is at record `from` at position p is at position p + (v - from)
// at record v, so its count ends it at the first v whose lastPosition - v
// is p - from. Records are only ever added and successors only ever set, so
// what is learnt of a run stays true.
class StraightRuns {
 public:
  explicit StraightRuns(const std::vector<WalkStep>& steps) : steps(steps) {}

  // The last record of the straight run from `from`.
  int runEnd(int from) {
    if (reach.size() < steps.size()) {
      for (std::size_t i = reach.size(); i < steps.size(); ++i)
        reach.push_back(static_cast<int>(i));
    }
    int end = from;
    for (;;) {
      if (reach[at(end)] != end) {
        end = reach[at(end)];
      } else if (steps[at(end)].next == end + 1) {
        ++end;
      } else {
        break;
      }
    }
    // Every record passed reaches the end as well.
    for (int i = from; i != end;) {
      const int next = reach[at(i)] != i ? reach[at(i)] : i + 1;
      reach[at(i)] = end;
      i = next;
    }
    return end;
  }

  // The first record in (from, to], a straight run, at which a walk that is
  // at `from` at position `position` ends by its count; -1 when none is.
  int countEnd(int from, int to, int position) {
    // The records read since the index was last sorted are looked at one by
    // one; it is sorted again once they are an eighth of it, so that sorting
    // costs a few times the records in all.
    if (steps.size() - indexed > indexed / 8 + kUnsortedRecords) {
      const auto sorted = static_cast<std::ptrdiff_t>(byDiagonal.size());
      for (; indexed < steps.size(); ++indexed) {
        const int i = static_cast<int>(indexed);
        byDiagonal.push_back(std::uint64_t{diagonalKey(i)} << 32 | static_cast<std::uint32_t>(i));
      }
      // Along a run of records of one count the keys fall as the indices
      // grow, so the new ones are most often in reverse order already.
      const auto added = byDiagonal.begin() + sorted;
      if (std::is_sorted(byDiagonal.rbegin(), std::make_reverse_iterator(added))) {
        std::reverse(added, byDiagonal.end());
      } else {
        std::sort(added, byDiagonal.end());
      }
      std::inplace_merge(byDiagonal.begin(), added, byDiagonal.end());
    }
    const std::uint32_t key = static_cast<std::uint32_t>(position - from) ^ kSignBit;
    int first = -1;
    const auto sorted =
        std::upper_bound(byDiagonal.begin(), byDiagonal.end(),
                         std::uint64_t{key} << 32 | static_cast<std::uint32_t>(from));
    if (sorted != byDiagonal.end() && *sorted >> 32 == key) {
      const int found = static_cast<int>(*sorted & 0xFFFFFFFF);
      if (found <= to) first = found;
    }
    const int unsortedEnd = std::min(to, first >= 0 ? first - 1 : to);
    for (int i = std::max(from + 1, static_cast<int>(indexed)); i <= unsortedEnd; ++i) {
      if (diagonalKey(i) == key) return i;
    }
    return first;
  }

 private:
  // Records read since the last sort that are looked at one by one, at
  // least.
  static constexpr std::size_t kUnsortedRecords = 4096;
  static constexpr std::uint32_t kSignBit = 0x80000000u;

  // lastPosition - index, as an unsigned number in the order of the signed.
  std::uint32_t diagonalKey(int i) const {
    return static_cast<std::uint32_t>(steps[at(i)].lastPosition - i) ^ kSignBit;
  }

  static std::size_t at(int index) { return static_cast<std::size_t>(index); }

  const std::vector<WalkStep>& steps;
  std::vector<int> reach;  // a record of the straight run from each, further on
  // The records before `indexed` by lastPosition - index, then by index.
  std::vector<std::uint64_t> byDiagonal;
  std::size_t indexed = 0;
};

}  // namespace

std::string openErrorText(int error) {
  return error == kNotSeekableFile ? "not a regular file" : std::strerror(error);
}

bool D88Image::open(const char* path) {
  streamBuffer.close();
  stream.clear();
  numDisks = 0;
  recordChain = RecordChain{};
  // Where the kept selection's records end came from the chain just left.
  recordsEnd = std::numeric_limits<std::int64_t>::max();
  if (path == nullptr) {
    media = -1;
    return true;
  }

  // A sector search goes back and forth in the file, so only a file that
  // can be positioned will do.
  if (!streamBuffer.open(path)) return false;
  return readDirectory();
}

bool D88Image::openBytes(const std::uint8_t* data, std::size_t size) {
  open(nullptr);
  streamBuffer.open(memorySource(data, size));
  return readDirectory();
}

int D88Image::openError() const { return streamBuffer.openError(); }

bool D88Image::readDirectory() {
  std::uint8_t chainHeader[kDiskHeaderSize];
  std::int64_t candidateOffset = 0;
  while (numDisks < kMaxDisks && readDiskHeader(candidateOffset, chainHeader)) {
    diskOffsets[numDisks++] = static_cast<int>(candidateOffset);
    const std::uint32_t size = decodeFixed32(chainHeader + format::kDiskSizeOffset);
    // A size below the header's own would find this header again, or one
    // inside it; such a disk ends the chain.
    if (size < kDiskHeaderSize) break;
    candidateOffset += size;
    if (candidateOffset > kMaxFileOffset) break;
  }
  // A read that failed, rather than ran into the end of the file, means the
  // file can't be read at all.
  if (streamBuffer.readFailed()) {
    streamBuffer.close();  // keeps the read's error for openError()
    numDisks = 0;
    return false;
  }
  return true;
}

int D88Image::diskCount() const { return numDisks; }

void D88Image::setSectorRange(int first, int last) {
  firstSector = first;
  lastSector = last;
}

bool D88Image::selectDisk(int index) {
  if (!streamBuffer.isOpen()) return false;
  clearSelection();
  if (index < 0 || index >= numDisks) return false;

  // The header comes from the file as it is now, not from an earlier read.
  streamBuffer.discard();
  if (!readDiskHeader(diskOffsets[index], header)) {
    std::fill(header, header + kDiskHeaderSize, 0);
    return false;
  }

  diskOffset = diskOffsets[index];
  recordsEnd =
      index + 1 < numDisks ? diskOffsets[index + 1] : std::numeric_limits<std::int64_t>::max();
  for (int track = 0; track < kTrackCount; ++track) {
    trackOffsets[track] = toSigned32(decodeFixed32(header + format::kTrackTableOffset + 4 * track));
  }
  media = header[format::kMediaOffset];
  diskSize = toSigned32(decodeFixed32(header + format::kDiskSizeOffset));
  // A disk whose size field can't be its size ended the chain; its tracks
  // may lie anywhere up to the end of the file.
  diskBound =
      decodeFixed32(header + format::kDiskSizeOffset) >= kDiskHeaderSize
          ? diskSize
          : static_cast<int>(std::clamp<std::int64_t>(fileSize() - diskOffset, 0, kMaxFileOffset));
  const std::uint8_t* nameField = header + format::kNameOffset;
  const std::uint8_t* nameEnd = std::find(nameField, nameField + kNameSize, 0);
  std::fill(std::copy(nameField, nameEnd, name), name + sizeof name, '\0');
  return true;
}

const char* D88Image::diskName() const { return name; }

int D88Image::mediaType() const { return media; }

int D88Image::diskFileOffset(int index) const {
  return index >= 0 && index < numDisks ? diskOffsets[index] : -1;
}

std::uint32_t D88Image::diskSizeField() const { return static_cast<std::uint32_t>(diskSize); }

std::int64_t D88Image::diskExtent() const { return diskBound; }

bool D88Image::trackPresent(int track) const {
  if (!streamBuffer.isOpen() || track < 0 || track >= kTrackCount) return false;
  // 0 marks an absent track, and a negative value is a field of 2^31 or more.
  const int trackOffset = trackOffsets[track];
  return trackOffset > 0 && trackOffset <= diskBound;
}

int D88Image::readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int maxBytes) {
  return readSector(track, c, h, r, n, dest, maxBytes, nullptr);
}

int D88Image::readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int maxBytes,
                         TrackRecord* found) {
  if (maxBytes < 0 || !trackPresent(track)) return 0;
  // A field holds a byte, so an argument outside 0..255 matches nothing.
  auto isByte = [](int value) { return value >= 0 && value <= 255; };
  if (!isByte(c) || !isByte(h) || !isByte(r) || !isByte(n)) return 0;
  const std::uint32_t key = recordKey(c, h, r, n);
  const std::int64_t headerOffset = findOnChain(chainOf(track), key);
  TrackRecord match;
  if (headerOffset < 0 || !seekTo(headerOffset) || !readTrackRecord(&match)) return 0;
  if (found != nullptr) *found = match;
  return readBytes(dest, std::min(match.dataLength, maxBytes));
}

D88Image::RecordChain& D88Image::chainOf(int track) {
  const std::int64_t start = std::int64_t{diskOffset} + trackOffsets[track];
  RecordChain& chain = recordChain;
  // The chain position of the record whose header lies at `start`, or -1
  // when the chain passed so far has none there.
  const auto positionOfStart = [&chain, start]() -> std::int64_t {
    const auto found = std::lower_bound(chain.offsets.begin(), chain.offsets.end(), start);
    if (found == chain.offsets.end() || *found != start) return -1;
    return found - chain.offsets.begin();
  };
  std::int64_t first = -1;
  if (chain.start >= 0 && chain.end == recordsEnd && start >= chain.start) {
    // A track that starts where the chain goes on (the next track of an
    // ordinary disk) starts at the record the chain reaches next.
    first = !chain.complete && start == chain.nextHeader
                ? static_cast<std::int64_t>(chain.offsets.size())
                : positionOfStart();
  }
  if (first < 0) {
    chain.start = start;
    chain.end = recordsEnd;
    chain.offsets.clear();
    chain.byKey.clear();
    chain.byWalkEnded.clear();
    chain.nextHeader = start;
    chain.complete = false;
    first = 0;
  } else if (static_cast<std::uint32_t>(first) == chain.trackFirst) {
    return chain;  // the track searched last, or one that starts where it does
  }
  chain.trackFirst = static_cast<std::uint32_t>(first);
  chain.trackLast = -1;
  return chain;
}

bool D88Image::byKeyThenPosition(const KeyedPosition& a, const KeyedPosition& b) {
  return a.key != b.key ? a.key < b.key : a.position < b.position;
}

const D88Image::KeyedPosition* D88Image::firstFrom(const std::vector<KeyedPosition>& index,
                                                   std::uint32_t key, std::uint32_t from) {
  const auto found =
      std::lower_bound(index.begin(), index.end(), KeyedPosition{key, from}, byKeyThenPosition);
  return found != index.end() && found->key == key ? &*found : nullptr;
}

std::int64_t D88Image::findOnChain(RecordChain& chain, std::uint32_t key) {
  for (;;) {
    // Where the track's walk ends, once the chain has passed that record:
    // the first from its first record whose count ends a walk from there.
    if (chain.trackLast < 0) {
      const KeyedPosition* last =
          firstFrom(chain.byWalkEnded, chain.trackFirst + kCountBias, chain.trackFirst);
      if (last != nullptr) chain.trackLast = last->position;
    }
    // The first record with `key` from the track's first record on, which
    // the walk holds unless the walk ends before it.
    const KeyedPosition* found = firstFrom(chain.byKey, key, chain.trackFirst);
    if (chain.trackLast >= 0 && (found == nullptr || found->position > chain.trackLast)) return -1;
    if (found != nullptr) return chain.offsets[found->position];
    if (chain.complete) return -1;
    extendChain(chain);
  }
}

void D88Image::extendChain(RecordChain& chain) {
  const std::size_t passedBefore = chain.offsets.size();
  const std::size_t stepRecords = std::max<std::size_t>(kFirstIndexStep, passedBefore);
  std::vector<KeyedPosition>& step = chain.step;
  std::vector<KeyedPosition>& stepEnded = chain.stepEnded;
  step.clear();
  stepEnded.clear();
  // The headers are read in file order, so the stream is positioned once;
  // readRecordAt() skips forward from there.
  if (!seekTo(chain.nextHeader)) chain.complete = true;
  while (!chain.complete && step.size() < stepRecords) {
    TrackRecord record;
    if (chain.nextHeader >= recordsEnd || chain.offsets.size() >= kMostChainRecords ||
        !readRecordAt(chain.nextHeader, &record) || record.count == 0) {
      chain.complete = true;
      break;
    }
    const auto position = static_cast<std::uint32_t>(chain.offsets.size());
    const auto walkEnded = static_cast<std::uint32_t>(position + 1 + kCountBias - record.count);
    step.push_back({recordKey(record.c, record.h, record.r, record.n), position});
    stepEnded.push_back({walkEnded, position});
    chain.offsets.push_back(record.headerOffset);
    chain.nextHeader = record.headerOffset + kSectorHeaderSize + record.dataLength;
    // The step ends with the walk of the track searched: what lies after
    // it is read when a track that needs it is searched.
    if (chain.trackLast < 0 && walkEnded == chain.trackFirst + kCountBias) break;
  }
  // Each index sorted by key, and for one key by position: the records
  // passed before all lie before the step's.
  const auto mergeStep = [&chain](std::vector<KeyedPosition>& index,
                                  std::vector<KeyedPosition>& added) {
    std::vector<KeyedPosition>& merged = chain.merged;
    // Where a step's counts are all one, its walk ends come in order.
    const auto byKey = [](const KeyedPosition& a, const KeyedPosition& b) { return a.key < b.key; };
    if (!std::is_sorted(added.begin(), added.end(), byKey)) sortByKey(added, merged);
    merged.clear();
    std::merge(index.begin(), index.end(), added.begin(), added.end(), std::back_inserter(merged),
               byKeyThenPosition);
    index.swap(merged);
  };
  mergeStep(chain.byKey, step);
  mergeStep(chain.byWalkEnded, stepEnded);
}

int D88Image::readSectors(int track, int c, int h, int r, int n, std::uint8_t* dest,
                          int totalBytes) {
  if (n < 0 || n > kMaxSizeCode || totalBytes <= 0) return 0;
  const int sectorBytes = format::kSizeCodeZeroBytes << n;
  int total = 0;
  while (total < totalBytes) {
    const int stepBytes = std::min(sectorBytes, totalBytes - total);
    if (readSector(track, c, h, r, n, dest + total, stepBytes) < stepBytes) break;
    total += stepBytes;
    // The sector just read matched, so track, c and r are in 0..255 and
    // can't overflow here.
    const RunPosition next = nextInRun({track, c, h, r});
    track = next.track;
    c = next.c;
    h = next.h;
    r = next.r;
  }
  return total;
}

RunPosition D88Image::nextInRun(RunPosition position) const {
  if (position.r != lastSector) return {position.track, position.c, position.h, position.r + 1};
  if (position.h == 0) return {position.track + 1, position.c, 1, firstSector};
  return {position.track + 1, position.c + 1, 0, firstSector};
}

const std::uint8_t* D88Image::diskHeader() const { return header; }

std::int64_t D88Image::fileSize() const { return streamBuffer.size(); }

const std::uint8_t* D88Image::fileMemory() const {
  return reinterpret_cast<const std::uint8_t*>(streamBuffer.memory());
}

int D88Image::readFileBytes(std::int64_t fileOffset, std::uint8_t* dest, int count) {
  if (!streamBuffer.isOpen() || count < 0 || fileOffset < 0 || !seekTo(fileOffset)) return 0;
  return readBytes(dest, count);
}

int D88Image::readSectorIds(int track, std::uint8_t* dest, int maxBytes) {
  constexpr int kIdBytes = sizeof(SectorId);
  if (maxBytes < kIdBytes || !seekTrack(track)) return 0;
  int written = 0;
  std::int64_t at = streamBuffer.offset();
  for (int position = 0; written + kIdBytes <= maxBytes; ++position) {
    TrackRecord record;
    if (at >= recordsEnd || !readRecordAt(at, &record)) break;
    const std::uint8_t id[kIdBytes] = {
        static_cast<std::uint8_t>(record.c), static_cast<std::uint8_t>(record.h),
        static_cast<std::uint8_t>(record.r), static_cast<std::uint8_t>(record.n)};
    std::memcpy(dest + written, id, kIdBytes);
    written += kIdBytes;
    if (position == record.count - 1) break;
    at = record.headerOffset + kSectorHeaderSize + record.dataLength;
  }
  return written;
}

TrackRecord SharedWalks::record(int index) const {
  const Record& stored = records[static_cast<std::size_t>(index)];
  TrackRecord record;
  record.c = static_cast<int>(stored.id >> 24);
  record.h = static_cast<int>(stored.id >> 16 & 0xFF);
  record.r = static_cast<int>(stored.id >> 8 & 0xFF);
  record.n = static_cast<int>(stored.id & 0xFF);
  record.count = stored.count;
  record.density = stored.density;
  record.deleted = stored.deleted;
  record.status = stored.status;
  record.dataLength = stored.dataLength;
  record.headerOffset = stored.headerOffset;
  const std::int64_t dataOffset = stored.headerOffset + D88Image::kSectorHeaderSize;
  record.dataPresent =
      static_cast<int>(std::clamp<std::int64_t>(fileSize - dataOffset, 0, stored.dataLength));
  return record;
}

SharedWalks D88Image::walkTracks(const std::vector<int>& tracks) {
  SharedWalks walks;
  walks.fileSize = fileSize();
  std::vector<SharedWalks::Record>& records = walks.records;
  // Each record by its header's offset, to find where walks meet.
  RecordsByOffset byOffset(records, diskOffset);
  // Why the walks that go on past a record end there, for a record whose
  // successor was looked for and isn't one; kAbsent while not looked for.
  std::vector<TrackEnd> endAfter;
  std::vector<WalkStep> steps;
  StraightRuns straight(steps);
  // Room for as many records as the disk's bytes could hold, up to the
  // most the walks read: memory that isn't filled is never touched.
  constexpr std::int64_t kMostRecordsReserved = SharedWalks::kMostRecords;
  const auto reserved = static_cast<std::size_t>(
      std::clamp<std::int64_t>((std::min(recordsEnd, fileSize()) - diskOffset) / kSectorHeaderSize,
                               0, kMostRecordsReserved));
  records.reserve(reserved);
  endAfter.reserve(reserved);
  steps.reserve(reserved);
  // The record whose header lies at `at`, read the first time it is
  // reached: its index, or -1 with `*end` saying why there is none.
  auto recordAt = [&](std::int64_t at, TrackEnd* end) {
    if (at >= recordsEnd) {
      *end = TrackEnd::kDiskEnd;
      return -1;
    }
    const int known = byOffset.find(at);
    if (known >= 0) return known;
    if (records.size() >= static_cast<std::size_t>(SharedWalks::kMostRecords)) {
      *end = TrackEnd::kRecordLimit;
      return -1;
    }
    // The stream moves only forward inside a walk; a walk that starts
    // before where the last one read positions it again.
    TrackRecord header;
    if ((streamBuffer.memory() == nullptr && at < streamBuffer.offset() && !seekTo(at)) ||
        !readRecordAt(at, &header)) {
      *end = TrackEnd::kHeaderCutShort;
      return -1;
    }
    if (header.count == 0) {
      *end = TrackEnd::kCountZero;
      return -1;
    }
    SharedWalks::Record record;
    record.headerOffset = at;
    record.id = recordKey(header.c, header.h, header.r, header.n);
    record.count = static_cast<std::uint16_t>(header.count);
    record.dataLength = static_cast<std::uint16_t>(header.dataLength);
    record.density = static_cast<std::uint8_t>(header.density);
    record.deleted = static_cast<std::uint8_t>(header.deleted);
    record.status = static_cast<std::uint8_t>(header.status);
    const int index = static_cast<int>(records.size());
    records.push_back(record);
    endAfter.push_back(TrackEnd::kAbsent);
    steps.push_back({-1, header.count - 1});
    byOffset.added();
    return index;
  };
  // A walk depends only on where it starts: each start is walked once.
  std::vector<std::pair<std::int64_t, int>> walkedFrom;  // a start, and its first track
  for (const int track : tracks) {
    if (track < 0 || track >= kTrackCount) continue;
    SharedWalks::Walk& walk = walks.walks[static_cast<std::size_t>(track)];
    if (!trackPresent(track)) continue;
    const std::int64_t start = std::int64_t{diskOffset} + trackOffsets[track];
    const auto earlier = std::find_if(
        walkedFrom.begin(), walkedFrom.end(),
        [start](const std::pair<std::int64_t, int>& walked) { return walked.first == start; });
    if (earlier != walkedFrom.end()) {
      walk = walks.walks[static_cast<std::size_t>(earlier->second)];
      continue;
    }
    walkedFrom.emplace_back(start, track);
    if (!seekTo(start)) continue;
    int at = recordAt(start, &walk.end);
    if (at < 0) {
      if (walk.end == TrackEnd::kCountZero) walk.end = TrackEnd::kUnformatted;
      continue;
    }
    walk.first = at;
    int position = 0;
    for (;;) {
      const WalkStep step = steps[static_cast<std::size_t>(at)];
      if (position == step.lastPosition) {
        walk.end = TrackEnd::kCountReached;
        break;
      }
      int next = step.next;
      // A long straight run of records read before is crossed at once.
      if (next == at + 1) {
        const int end = straight.runEnd(at);
        if (end - at >= kStraightRunToCross) {
          const int stop = straight.countEnd(at, end, position);
          position += (stop >= 0 ? stop : end) - at;
          at = stop >= 0 ? stop : end;
          if (stop >= 0) {
            walk.end = TrackEnd::kCountReached;
            break;
          }
          continue;
        }
      }
      if (next < 0) {
        TrackEnd end = endAfter[static_cast<std::size_t>(at)];
        if (end == TrackEnd::kAbsent) {
          const SharedWalks::Record& record = records[static_cast<std::size_t>(at)];
          next = recordAt(record.headerOffset + kSectorHeaderSize + record.dataLength, &end);
          if (next >= 0) {
            steps[static_cast<std::size_t>(at)].next = next;
          } else {
            endAfter[static_cast<std::size_t>(at)] = end;
          }
        }
        if (next < 0) {
          walk.end = end;
          break;
        }
      }
      at = next;
      ++position;
    }
    walk.length = position + 1;
    walk.last = at;
  }
  for (std::size_t i = 0; i < records.size(); ++i) records[i].next = steps[i].next;
  return walks;
}

bool D88Image::seekTrack(int track) {
  if (!trackPresent(track)) return false;
  return seekTo(std::int64_t{diskOffset} + trackOffsets[track]);
}

bool D88Image::seekTo(std::int64_t fileOffset) {
  stream.clear();
  stream.seekg(fileOffset);
  return !stream.fail();
}

bool D88Image::skipForward(int bytes) {
  stream.seekg(bytes, std::ios::cur);
  return !stream.fail();
}

int D88Image::readBytes(std::uint8_t* dest, int count) {
  stream.read(reinterpret_cast<char*>(dest), count);
  return static_cast<int>(stream.gcount());
}

bool D88Image::readTrackRecord(TrackRecord* record) {
  const std::int64_t headerOffset = streamBuffer.offset();
  std::uint8_t bytes[kSectorHeaderSize];
  if (readBytes(bytes, kSectorHeaderSize) < kSectorHeaderSize) return false;
  decodeRecordHeader(bytes, headerOffset, record);
  return true;
}

bool D88Image::readRecordAt(std::int64_t fileOffset, TrackRecord* record) {
  if (const char* memory = streamBuffer.memory()) {
    if (fileOffset + kSectorHeaderSize > fileSize()) return false;
    decodeRecordHeader(reinterpret_cast<const std::uint8_t*>(memory) + fileOffset, fileOffset,
                       record);
    return true;
  }
  const std::int64_t ahead = fileOffset - streamBuffer.offset();
  if (ahead > 0 &&
      (ahead > std::numeric_limits<int>::max() || !skipForward(static_cast<int>(ahead)))) {
    return false;
  }
  return readTrackRecord(record);
}

void D88Image::decodeRecordHeader(const std::uint8_t* bytes, std::int64_t headerOffset,
                                  TrackRecord* record) const {
  record->headerOffset = headerOffset;
  record->c = bytes[format::kIdOffset];
  record->h = bytes[format::kIdOffset + 1];
  record->r = bytes[format::kIdOffset + 2];
  record->n = bytes[format::kIdOffset + 3];
  record->count = static_cast<int>(decodeFixed16(bytes + format::kCountOffset));
  record->density = bytes[format::kDensityOffset];
  record->deleted = bytes[format::kDeletedOffset];
  record->status = bytes[format::kStatusOffset];
  record->dataLength = static_cast<int>(decodeFixed16(bytes + format::kDataLengthOffset));
  const std::int64_t dataOffset = record->headerOffset + kSectorHeaderSize;
  record->dataPresent =
      static_cast<int>(std::clamp<std::int64_t>(fileSize() - dataOffset, 0, record->dataLength));
}

bool D88Image::readDiskHeader(std::int64_t fileOffset, std::uint8_t* header) {
  return seekTo(fileOffset) && readBytes(header, kDiskHeaderSize) == kDiskHeaderSize;
}

void D88Image::clearSelection() {
  std::fill(header, header + kDiskHeaderSize, 0);
  diskOffset = -1;
  media = -1;
  diskSize = 0;
  diskBound = 0;
  recordsEnd = 0;
  std::fill(name, name + sizeof name, '\0');
}

}  // namespace d88
