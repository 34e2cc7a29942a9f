// D88Image reads floppy-disk images in the D88 format, read only.
//
// A D88 file is a chain of disk images, one after another from file offset 0.
// Each disk starts with a 688-byte header: a 16-byte name, a media type byte at
// 27, the disk's size in bytes at 28 (the distance to the next disk) and a
// table of 164 track offsets at 32, relative to the disk's header. A track is
// a run of sector records, each a 16-byte sector header (C, H, R, N, the
// track's record count, the data length) followed by the sector's data.
// Sectors are found by the identifier stored with them, never by position.
// All integers in the file are little-endian.
//
// A disk whose size field is below the header's own size (some writers leave
// it 0) ends the chain, and its tracks are bounded by the end of the file
// instead of by the size field. A track's records end where its disk ends
// when another disk of the chain follows: a record that would start at or
// past the next disk's header belongs to no track of this disk. The last
// disk's records may run on to the end of the file.
//
// Failures are quiet: operations return false or a short byte count and never
// print. The object is used from one thread at a time.

#ifndef D88_D88_IMAGE_H_
#define D88_D88_IMAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "d88/format.h"
#include "d88/read_buffer.h"

namespace d88 {

// The identifier of one sector record, as readSectorIds() lists it.
struct SectorId {
  std::uint8_t c;  // cylinder
  std::uint8_t h;  // head
  std::uint8_t r;  // record: the sector number
  std::uint8_t n;  // size code: the sector holds 128 << n bytes
};
static_assert(sizeof(SectorId) == 4, "a SectorId is four bytes C, H, R, N");

// One sector record of a track as the file stores it: every field of its
// 16-byte header and where it lies.
struct TrackRecord {
  int c = 0, h = 0, r = 0, n = 0;  // the identifier, bytes 0..3
  int count = 0;                   // records on the track, as this record says (bytes 4..5)
  int density = 0;                 // byte 6: 0x00 MFM (double density), 0x40 FM (single)
  int deleted = 0;                 // byte 7: 0x10 when the sector has the deleted-data mark
  int status = 0;                  // byte 8: the controller's status, 0 when read cleanly
  int dataLength = 0;              // bytes 14..15: bytes of data after the header
  std::int64_t headerOffset = 0;   // file offset of the header
  int dataPresent = 0;             // bytes of the data the file holds: less than
                                   // dataLength when the file ends inside them
};

// Why a walk of a track's records ended.
enum class TrackEnd {
  kAbsent,          // the track isn't present: nothing was read
  kUnformatted,     // the first record has a count of 0: the track holds nothing
  kCountZero,       // a later record has a count of 0
  kCountReached,    // after the record at position count - 1: the regular end
  kHeaderCutShort,  // the file ends inside a record's header (or before it)
  kDiskEnd,         // the next record would start at or past the next disk's header
  kRecordLimit,     // walkTracks() only: the disk's walks hold SharedWalks::kMostRecords
};

// The records that the walks of a disk's tracks visit, each held once
// however many walks visit it. A walk depends only on where it starts and on
// the position of each record in it, so walks that meet a record go on the
// same way from there, until each one's count (or the file, or the disk)
// ends it.
struct SharedWalks {
  // The most records the walks of one disk read: far more than any disk
  // holds (164 tracks of a few dozen sectors), so that only a crafted file,
  // whose walks could pass 164 x 65,535 headers of 16 bytes, reaches it. A
  // walk that would read one more ends there, with kRecordLimit.
  static constexpr int kMostRecords = 1 << 20;

  // One record as its header stores it, with the record a walk visits after
  // it.
  struct Record {
    std::int64_t headerOffset = 0;
    std::uint32_t id = 0;  // C, H, R, N, C in the high byte
    std::uint16_t count = 0, dataLength = 0;
    std::uint8_t density = 0, deleted = 0, status = 0;
    // The index of the record that some walk visits right after this one,
    // the next in the file; -1 when no walk goes on after it.
    int next = -1;
  };
  // The walk of one track.
  struct Walk {
    int first = -1;  // the index of its first record; -1 when it visits none
    int last = -1;   // the index of its last record
    int length = 0;  // the records it visits: first, then each one's next
    TrackEnd end = TrackEnd::kAbsent;
  };
  std::vector<Record> records;                  // in the order the walks first reach them
  std::array<Walk, format::kTrackCount> walks;  // by track index; kAbsent for a track not walked
  std::int64_t fileSize = 0;

  // Record `index` with every field of its header, as walkTrack() gives it.
  TrackRecord record(int index) const;
};

// Where a sector of a run of sectors lies: its track index and the C, H, R
// that the run looks for.
struct RunPosition {
  int track, c, h, r;
};

// The reason an open failed, as a short English text: the system's message
// for an errno value, "not a regular file" for kNotSeekableFile.
std::string openErrorText(int error);

class D88Image {
 public:
  static constexpr int kMaxDisks = 64;
  static constexpr int kTrackCount = format::kTrackCount;
  static constexpr int kDiskHeaderSize = format::kDiskHeaderSize;
  static constexpr int kSectorHeaderSize = format::kSectorHeaderSize;
  static constexpr int kNameSize = format::kNameSize;

  // A new object has no image open and the sector range 1..16.
  D88Image() = default;
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;
  // Closes the image file if one is open.
  ~D88Image() = default;

  // With a path: closes any image that is open, opens the file for binary
  // reading and records the file offset of each disk in the chain, at most 64.
  // Returns false at once, with no image open, when the file can't be opened,
  // isn't a file that can be positioned (a directory, a FIFO with or without
  // a writer, a socket, a terminal) or can't be read; openError() then says
  // why. A file too short for a disk header is no error and holds 0 disks.
  // Walking stops at the first header that can't be read in full, after a
  // disk whose size field is below the header size, or where the next disk
  // would start past 2^31 - 1.
  // With nullptr: closes the image if one is open and returns true.
  // Neither touches the selected disk's header fields or the sector range.
  bool open(const char* path);

  // Opens the `size` bytes at `data` as an image file, as open(path) does a
  // file; `data` must outlive the image's use of it (until the next open).
  bool openBytes(const std::uint8_t* data, std::size_t size);

  // Why the last open(path) failed: an errno value, or kNotSeekableFile for a
  // FIFO, a socket or a terminal; 0 after an open that succeeded.
  int openError() const;

  // The number of disks found by the last open(), 0 when none is open.
  int diskCount() const;

  // Sets the sector numbers R of a track's first and last sector, used by
  // readSectors() to step from one track to the next. Not checked.
  void setSectorRange(int first, int last);

  // Loads the header of disk `index` (0-based, in chain order). Returns false
  // when no image is open (nothing changes), or when `index` is outside
  // 0..diskCount()-1 or its header can't be read in full (then no disk is
  // selected: diskName() is empty and mediaType() is -1).
  bool selectDisk(int index);

  // The selected disk's name: at most 16 bytes, zero-terminated, stopping at
  // the first zero byte of the header's name field. Empty when no disk is
  // selected; closing the image keeps the last selected disk's name.
  const char* diskName() const;

  // The selected disk's media type byte (0x00 2D, 0x10 2DD, 0x20 2HD), or -1
  // on a new object, after a failed selection and after closing.
  int mediaType() const;

  // The file offset of disk `index` of the chain, or -1 when `index` is
  // outside 0..diskCount()-1.
  int diskFileOffset(int index) const;

  // The selected disk's size field as stored: the distance from its header to
  // the next disk's. 0 when no disk is selected.
  std::uint32_t diskSizeField() const;

  // The bytes from the selected disk's header that its tracks may lie in:
  // the size field, or, for a size field below the header's size, what the
  // file holds from the disk's start (at most 2^31 - 1). 0 when no disk is
  // selected.
  std::int64_t diskExtent() const;

  // Whether track `track` of the selected disk is present: an image is open,
  // `track` is in 0..163, and its track-table entry is neither 0 nor 2^31 or
  // more and doesn't exceed diskExtent(). The sector reads find nothing on
  // any other track. A present track may still hold no readable record.
  bool trackPresent(int track) const;

  // Finds the first record in file order on track `track` (0..163) of the
  // selected disk whose C, H, R and N equal the arguments (compared as bytes
  // 0..255, so other values match nothing), and reads up to `maxBytes` of its
  // data into `dest`. The search ends, finding nothing, at a record whose
  // count is 0, after the record at position count - 1 and where the disk
  // ends (see above).
  // The records passed are remembered as the chain of headers they lie on
  // (each header leads to the one after its data), so that searching that
  // track again, or another track whose first record lies on the chain
  // (the tracks of an ordinary disk, one after another), reads no header
  // twice; a search reads ahead of the record it finds, up to as many
  // records again as the chain had passed (at least 64), but not past the
  // end of the track's walk. Whatever the
  // identifiers, a search costs O(log n) for the n records remembered,
  // beside the records it reads. The memory is dropped when an image is
  // opened.
  // Returns the number of bytes placed in `dest`: min(data length, maxBytes),
  // fewer when the file ends inside the data; 0 when the track is absent, the
  // sector isn't found, no image is open or `maxBytes` is negative.
  // Requires `dest` to hold `maxBytes` bytes.
  int readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int maxBytes);

  // Reads `totalBytes` of consecutive sectors of size code `n` (0..23) into
  // `dest`, starting at (track, c, h, r), one readSector() call per sector of
  // 128 << n bytes; the last step is shortened to what remains. After the
  // sector whose R is the last of the range, the run continues on the next
  // track at the range's first R, on the other head (h 0 becomes 1; any other
  // h becomes 0 and the cylinder grows by one).
  // Returns the bytes of the whole steps read, stopping before the first
  // sector that is missing or shorter than its step; bytes of such a sector
  // may still have been placed in `dest`. Returns 0 when `totalBytes` isn't
  // positive or `n` is outside 0..23. Requires `dest` to hold `totalBytes`.
  int readSectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int totalBytes);

  // Lists the identifiers of the records on track `track` in file order as
  // 4-byte SectorIds at `dest`, as many as fit in `maxBytes`. The list ends
  // after the record at position count - 1, where the disk ends or where the
  // file ends; a count of 0 ends nothing, so the bytes that follow are
  // listed as records too.
  // Returns the number of bytes written, a multiple of 4; 0 when the track is
  // absent, no image is open or `maxBytes` is below 4.
  int readSectorIds(int track, std::uint8_t* dest, int maxBytes);

  // Visits the records of track `track` of the selected disk in file order,
  // the way the sector search sees them: a record whose count is 0 ends the
  // walk before it is visited (on the first record, the track is
  // unformatted), and the walk ends after the record at position count - 1,
  // where the disk ends (see above) or where the file ends inside a header. `visit` is called with
  // each record and may stop the walk by returning false (then kCountReached is returned); it must
  // not use the image. Memory use doesn't depend on the track. Returns kAbsent, doing nothing, when
  // the track isn't present.
  template <typename Visit>
  TrackEnd walkTrack(int track, Visit visit);

  // Walks each track of `tracks` (indices 0..163) of the selected disk, as
  // walkTrack() does, reading each record once however many of the walks
  // visit it. A track that isn't present, or that `tracks` doesn't name, has
  // a walk of kAbsent. Memory use grows with the records visited, 24 bytes
  // each: at most SharedWalks::kMostRecords of them; a walk that would read
  // a record past those ends with kRecordLimit (records read before still
  // take the walks that meet them on).
  SharedWalks walkTracks(const std::vector<int>& tracks);

  // The same search as readSector(), which also fills `*record` with the
  // matched record's header when one is found.
  int readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int maxBytes,
                 TrackRecord* record);

  // The sector that follows `position` in a run, as readSectors() steps:
  // after the range's last R, on to the next track at the range's first R,
  // on the other head (h 0 becomes 1; any other h becomes 0 and the
  // cylinder grows by one); otherwise the next R.
  RunPosition nextInRun(RunPosition position) const;

  // The raw 688-byte header of the selected disk as last read by
  // selectDisk(); all zeros when no disk is selected.
  const std::uint8_t* diskHeader() const;

  // The length of the open file in bytes, 0 when none is open.
  std::int64_t fileSize() const;

  // Reads up to `count` bytes of the open file from `fileOffset`, whatever
  // disk or record they belong to. Returns the number of bytes placed in
  // `dest`: fewer where the file ends, 0 when no image is open or `count`
  // or `fileOffset` is negative. Requires `dest` to hold `count` bytes.
  int readFileBytes(std::int64_t fileOffset, std::uint8_t* dest, int count);

  // The bytes of an image opened with openBytes() (fileSize() of them), which
  // another thread may read while this object is used; nullptr otherwise.
  const std::uint8_t* fileMemory() const;

 private:
  // Positions the stream at the first record of `track`; false when there is
  // no image, the track is absent or the position can't be reached.
  bool seekTrack(int track);
  bool seekTo(std::int64_t fileOffset);
  bool skipForward(int bytes);
  // Reads up to `count` bytes; returns how many arrived.
  int readBytes(std::uint8_t* dest, int count);
  // Reads the record header at the stream's position into `record`.
  bool readTrackRecord(TrackRecord* record);
  // Reads the record header at `fileOffset`, which must not lie before the
  // stream's position, into `record`: in place when the image is memory
  // (the stream stays where it is), else through the stream, skipping
  // forward to it. False when the file ends inside the header.
  bool readRecordAt(std::int64_t fileOffset, TrackRecord* record);
  // The record header whose 16 bytes are `bytes`, found at `headerOffset`.
  void decodeRecordHeader(const std::uint8_t* bytes, std::int64_t headerOffset,
                          TrackRecord* record) const;
  bool readDiskHeader(std::int64_t fileOffset, std::uint8_t* header);
  void clearSelection();
  // Walks the chain of disk headers of the source just opened.
  bool readDirectory();

  // A record passed by a chain, by a key and its position on the chain.
  struct KeyedPosition {
    std::uint32_t key;
    std::uint32_t position;
  };
  // The chain of record headers from one offset, as far as searches have
  // taken it: each header leads to the one after its data whatever the
  // counts say, until a count of 0, the disk's records' end or the file's
  // end. A track's walk is a stretch of a chain: it starts at the track's
  // first record and ends at the first record whose count is its position
  // on the track plus one. The tracks whose first records lie on one chain
  // (an ordinary disk's tracks, one after another; tracks that start inside
  // another track's walk) share what was learnt of it. The records are kept
  // sorted by identifier, and by the walk their count ends, and searched by
  // halves, so that no choice of them makes a search slow.
  struct RecordChain {
    std::int64_t start = -1;  // the file offset of its first record; -1: none
    std::int64_t end = 0;     // the recordsEnd it was walked with
    // Each record's header offset, in chain order (growing, as each header
    // lies after the one before and its data).
    std::vector<std::int64_t> offsets;
    // Every record passed, by its C, H, R, N (C in the high byte), then by
    // position.
    std::vector<KeyedPosition> byKey;
    // Every record passed, by the chain position where a walk must start
    // for the record's count to end it there (position + 1 - count, plus
    // kCountBias to keep it from going below 0), then by position.
    std::vector<KeyedPosition> byWalkEnded;
    // Room for a step's records and for a merged index, kept from step to
    // step so that a step allocates only to grow them.
    std::vector<KeyedPosition> step, stepEnded, merged;
    std::int64_t nextHeader = 0;  // the file offset of the next record's header
    bool complete = false;        // the chain has ended: no more records
    // The track searched last: the chain position of its first record, and
    // that of its walk's last record once the chain has passed it (-1
    // before).
    std::uint32_t trackFirst = 0;
    std::int64_t trackLast = -1;
  };
  // The order of a chain's indexes: by key, then by position.
  static bool byKeyThenPosition(const KeyedPosition& a, const KeyedPosition& b);
  // The first entry of `index` with `key` and a position of at least
  // `from`, or null.
  static const KeyedPosition* firstFrom(const std::vector<KeyedPosition>& index, std::uint32_t key,
                                        std::uint32_t from);
  // The chain that track `track`'s walk lies on, with the track as its
  // track searched; started afresh from the track's first record when the
  // chain kept doesn't pass through it.
  RecordChain& chainOf(int track);
  // Walks on from where the chain stopped until a record with `key` has
  // been passed on the track's walk or the walk ends; returns the header
  // offset of the first such record, or -1 when the track holds none. The
  // chain goes on in steps that pass as many records as it has passed
  // before (at least 64), so that merging a step into the index costs O(1)
  // a record and a search O(log n), whatever the keys.
  std::int64_t findOnChain(RecordChain& chain, std::uint32_t key);
  // Walks `chain` on by one step, or to the end of the searched track's
  // walk if that comes first, and adds the records passed to it.
  void extendChain(RecordChain& chain);

  RecordChain recordChain;
  ReadBuffer streamBuffer;
  std::istream stream{&streamBuffer};
  int numDisks = 0;
  int firstSector = 1;
  int lastSector = 16;
  int diskOffsets[kMaxDisks] = {};
  int diskSize = 0;
  int diskOffset = 0;
  int diskBound = 0;  // diskExtent()
  // The file offset at which the selected disk's records end: the next
  // disk's header, or, on the chain's last disk, beyond any file.
  std::int64_t recordsEnd = 0;
  int trackOffsets[kTrackCount] = {};
  int media = -1;
  char name[kNameSize + 1] = {};
  std::uint8_t header[kDiskHeaderSize] = {};
};

template <typename Visit>
TrackEnd D88Image::walkTrack(int track, Visit visit) {
  if (!seekTrack(track)) return TrackEnd::kAbsent;
  std::int64_t at = streamBuffer.offset();
  for (int position = 0;; ++position) {
    if (at >= recordsEnd) return TrackEnd::kDiskEnd;
    TrackRecord record;
    if (!readRecordAt(at, &record)) return TrackEnd::kHeaderCutShort;
    if (record.count == 0) return position == 0 ? TrackEnd::kUnformatted : TrackEnd::kCountZero;
    if (!visit(static_cast<const TrackRecord&>(record))) return TrackEnd::kCountReached;
    if (position == record.count - 1) return TrackEnd::kCountReached;
    at = record.headerOffset + kSectorHeaderSize + record.dataLength;
  }
}

}  // namespace d88

#endif  // D88_D88_IMAGE_H_
