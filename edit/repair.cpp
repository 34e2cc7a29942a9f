/*
 * Rewrites a D88 image disk by disk in one layout and lists in words what that changes. planRepair
 * reads a disk, cuts its tracks to the records the inspection report counts, serialises it, and
 * has compareHeader and compareRecords set old bytes against new. The result goes to repair->file
 * or, if repair->emit is set beforehand, to that callback one disk at a time. repair->stored holds
 * the current disk's input bytes while emit runs, which repairImage uses to compare output with
 * input. repairFile collects the output in a vector.
 */
#include "edit/repair.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "d88/coding.h"
#include "d88/format.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"

namespace {

namespace format = d88::format;

std::string records(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

// "1 record's", "2 records'".
std::string recordsOf(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " record's" : " records'");
}

// The values a field held, as the line about it names them: "4096", or
// "4096, 16 and 2 more" for several; bytes in hex ("0x30") where `hex`.
std::string valuesText(const std::set<int>& values, bool hex) {
  std::string text;
  int shown = 0;
  for (const int value : values) {
    // The set gives its values once each and in ascending order, so 1, 2, 3 and 4 read "1, 2 and 2
    // more".
    if (shown == 2) {
      text += " and " + std::to_string(values.size() - 2) + " more";
      break;
    }
    if (shown > 0) text += ", ";
    text += hex ? format::hexByte(value) : std::to_string(value);
    ++shown;
  }
  return text;
}

// What changes in the header fields and the track table of one disk, from
// `stored` (its header as the file holds it) to `written`.
void compareHeader(int disk, const std::uint8_t* stored, const std::uint8_t* written,
                   int tableTracks, bool shortHeader, bool rawTable, const std::vector<int>& absent,
                   std::vector<RepairChange>* changes) {
  // Track -1 marks a change of the disk as a whole; changesJson writes it as null.
  const auto add = [&](const char* code, const std::string& message) {
    changes->push_back({disk, -1, code, message});
  };
  if (shortHeader) {
    add("header",
        "the 672-byte header, whose table holds 160 tracks, written as the 688-byte one of 164");
  }
  if (rawTable) {
    add("header", "the table of raw-track offsets at 0x2B0 left out: the header is 688 bytes");
  }
  const int nameEnd = format::kNameOffset + format::kNameFieldSize - 1;
  if (stored[nameEnd] != 0) {
    add("name", "the name field's last byte (0x10), " + format::hexByte(stored[nameEnd]) +
                    ", written as 0, the zero that ends the name");
  }
  // The offsets of the non-zero bytes are kept, not just their number, so that the test below can
  // tell which byte it was.
  std::set<int> reserved;
  for (int at = nameEnd + 1; at < format::kWriteProtectOffset; ++at) {
    if (stored[at] != 0) reserved.insert(at);
  }
  // On a disk with a raw-track table, the flag byte alone is no change of its own: the header line
  // above already covers it. Another non-zero byte beside it brings the line back, and then the
  // flag is counted too.
  if (!reserved.empty() && !(rawTable && reserved == std::set<int>{format::kRawTableFlagOffset})) {
    add("reserved", "the reserved bytes 0x11 to 0x19 (" + std::to_string(reserved.size()) +
                        " not 0) written as 0");
  }
  const int protect = stored[format::kWriteProtectOffset];
  if (protect != written[format::kWriteProtectOffset]) {
    add("write-protect", "the write-protect byte " + format::hexByte(protect) + " written as " +
                             format::hexByte(written[format::kWriteProtectOffset]) +
                             ", the value writers store for it");
  }
  const std::uint32_t size = d88::decodeFixed32(stored + format::kDiskSizeOffset);
  const std::uint32_t newSize = d88::decodeFixed32(written + format::kDiskSizeOffset);
  if (size != newSize) {
    add("size-field", "the size field " + std::to_string(size) + " written as " +
                          std::to_string(newSize) + ", the disk's size");
  }
  // The entries that change: 0xFFFFFFFF for an unused track, entries of
  // tracks that are not there (outside the disk) and of tracks on which no
  // record is read (said with those tracks) written as 0, and the offsets of
  // the tracks written.
  int allOnes = 0, outside = 0, moved = 0;
  for (int track = 0; track < format::kTrackCount; ++track) {
    // A short header has no entries past tableTracks: the bytes there belong to what follows it,
    // so they count as 0 instead of being decoded.
    const std::uint32_t was =
        track < tableTracks ? d88::decodeFixed32(stored + format::kTrackTableOffset + 4 * track)
                            : 0;
    const std::uint32_t now = d88::decodeFixed32(written + format::kTrackTableOffset + 4 * track);
    if (was == now) continue;
    // The order of these tests sorts each changed entry into one group. An offset that goes from
    // 672 to 688 is moved; one that becomes 0 is all-ones, or outside, or, if its track is in
    // absent, counted nowhere here because planRepair reports it as track-absent.
    if (now != 0) {
      ++moved;
    } else if (was == format::kUnusedEntryAllOnes) {
      ++allOnes;
    } else if (std::find(absent.begin(), absent.end(), track) == absent.end()) {
      ++outside;
    }
  }
  if (outside > 0) {
    add("outside-entries",
        std::to_string(outside) + (outside == 1 ? " entry" : " entries") +
            " that point to no track (outside the disk or the file) written as 0");
  }
  if (allOnes > 0) {
    add("unused-entries", std::to_string(allOnes) +
                              (allOnes == 1 ? " unused entry" : " unused entries") +
                              " of 0xFFFFFFFF written as 0");
  }
  if (moved > 0) {
    add("track-table", std::to_string(moved) + (moved == 1 ? " track offset" : " track offsets") +
                           " changed: the tracks laid out one after another in the table's order");
  }
}

// What changes in the record headers of one track: `stored`, its records'
// headers as the file holds them, against `written`, the records to write.
void compareRecords(int disk, int track, const std::vector<std::array<std::uint8_t, 16>>& stored,
                    const std::vector<d88::RecordToWrite>& written,
                    std::vector<RepairChange>* changes) {
  // Record i of stored must be record i of written, and stored may not be the longer of the two.
  // planRepair keeps to this by stopping its walk at the number of records it writes. The
  // differences are tallied per kind, so a track gets at most one line for each kind, however many
  // records differ.
  std::set<int> counts, densities;
  int countChanged = 0, densityChanged = 0, reservedChanged = 0, lengthChanged = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::uint8_t* bytes = stored[i].data();
    const d88::RecordToWrite& record = written[i];
    const auto count = static_cast<int>(d88::decodeFixed16(bytes + format::kCountOffset));
    // Each record header repeats the track's record count. If 16 headers say 17 and 16 records are
    // written, all 16 are counted, and 17 is named once.
    if (count != static_cast<int>(written.size())) {
      ++countChanged;
      counts.insert(count);
    }
    // The stored byte is held to the two values that are written, so another value that was read
    // as MFM or FM shows up as a change.
    if (bytes[format::kDensityOffset] != (record.fm ? format::kFmDensity : 0)) {
      ++densityChanged;
      densities.insert(bytes[format::kDensityOffset]);
    }
    // The range starts after the status byte and ends before the data length, so neither of those
    // two is tested.
    if (std::any_of(bytes + format::kStatusOffset + 1, bytes + format::kDataLengthOffset,
                    [](std::uint8_t b) { return b != 0; })) {
      ++reservedChanged;
    }
    // The written length is that of the data actually read, so a record whose field claims more
    // than the file holds is counted here.
    if (d88::decodeFixed16(bytes + format::kDataLengthOffset) != record.data.size()) {
      ++lengthChanged;
    }
  }
  const auto add = [&](const char* code, const std::string& message) {
    changes->push_back({disk, track, code, message});
  };
  if (countChanged > 0) {
    add("count", recordsOf(countChanged) + " count (" + valuesText(counts, false) +
                     ") written as " + std::to_string(written.size()) +
                     ", the records of the track");
  }
  if (densityChanged > 0) {
    add("density", recordsOf(densityChanged) + " density byte (" + valuesText(densities, true) +
                       ") written as 0x00 (MFM) or 0x40 (FM), as it is read");
  }
  if (reservedChanged > 0) {
    add("reserved", recordsOf(reservedChanged) + " reserved bytes 0x09 to 0x0D written as 0");
  }
  if (lengthChanged > 0) {
    add("data-length", recordsOf(lengthChanged) +
                           " data length written as the bytes the file holds of their data");
  }
}

// planRepair takes the header's form from the report's findings through this, so it follows the
// inspection and doesn't decide it a second time.
bool hasFinding(const DiskReport& report, FindingCode code) {
  return std::any_of(report.findings.begin(), report.findings.end(),
                     [code](const Finding& finding) { return finding.code == code; });
}

}  // namespace

// Adds to repair->changes, and to repair->disks where keepDisks is set. On failure it returns
// false with the reason in why; disks already handed to emit, or appended to repair->file, stay
// there.
bool planRepair(d88::D88Image& image, Repair* repair, std::string* why) {
  std::int64_t chainEnd = 0;
  InspectScratch scratch;               // one room for every disk's inspection
  std::vector<std::uint8_t> diskBytes;  // each disk's, where `emit` takes them
  d88::D88Image view;                   // one disk's bytes, read from memory
  for (int index = 0; index < image.diskCount(); ++index) {
    // The disk's bytes as stored, read once. Where they are all the reader
    // sees of the disk (a disk before the last stops at its size field; the
    // last may run on to the end of the file), the disk is read from them,
    // and the file's reads are not made again for each pass.
    if (!image.selectDisk(index)) {
      *why = "disk " + std::to_string(index) + "'s header can't be read";
      return false;
    }
    const std::int64_t offset = image.diskFileOffset(index);
    // The disk's size, but no more than the file has left: an extent of 1000 at offset 600 in a
    // file of 1500 bytes gives 900.
    const std::int64_t held = std::min(image.diskExtent(), image.fileSize() - offset);
    // Sized twice: first to make room for the read, then down to the bytes that arrived. Negative
    // numbers count as 0 in both, as a cast to size_t would make them huge.
    repair->stored.resize(static_cast<std::size_t>(std::max<std::int64_t>(held, 0)));
    repair->stored.resize(static_cast<std::size_t>(std::max(
        image.readFileBytes(offset, repair->stored.data(), static_cast<int>(repair->stored.size())),
        0)));
    const bool whole = index + 1 < image.diskCount() || offset + held == image.fileSize();
    // The copy in memory stands in for the file just when it was read in full and opens as exactly
    // one disk. Otherwise the passes below go to the file, under the disk's own index.
    const bool fromMemory = whole && static_cast<std::int64_t>(repair->stored.size()) == held &&
                            view.openBytes(repair->stored.data(), repair->stored.size()) &&
                            view.diskCount() == 1;
    // From here on the offsets that source reports count from the disk's start if it is view, and
    // from the file's start if it is image. The code below adds or takes off offset accordingly.
    d88::D88Image& source = fromMemory ? view : image;
    const int sourceIndex = fromMemory ? 0 : index;
    const DiskReport report = inspectDisk(source, sourceIndex, scratch, Fingerprints::kNone);
    d88::DiskToWrite disk;
    if (!report.headerRead || !d88::readDiskToWrite(source, sourceIndex, &disk)) {
      *why = "disk " + std::to_string(index) + "'s header can't be read";
      return false;
    }
    // A copy, taken while this disk is the one selected; compareHeader needs it after the walks
    // and the serialising.
    const std::vector<std::uint8_t> header(source.diskHeader(),
                                           source.diskHeader() + format::kDiskHeaderSize);
    const bool shortHeader = hasFinding(report, FindingCode::kShortHeader);
    const bool rawTable = hasFinding(report, FindingCode::kRawTrackTable);
    const int tableTracks = shortHeader ? format::kShortHeaderTracks : format::kTrackCount;
    // With a short header, entries past its table aren't tracks, so whatever was read through them
    // is dropped.
    if (disk.tracks.size() > static_cast<std::size_t>(tableTracks)) {
      disk.tracks.resize(static_cast<std::size_t>(tableTracks));
    }
    // Each track's records as d88info reads them: the first of the reader's
    // walk, as many as the report's walk holds.
    std::vector<int> taken(disk.tracks.size(), 0);
    // Tracks the report doesn't list keep 0 and so lose all their records below.
    for (const TrackSummary& summary : report.tracks) {
      if (static_cast<std::size_t>(summary.track) < taken.size()) {
        taken[static_cast<std::size_t>(summary.track)] = summary.records;
      }
    }
    std::vector<RepairChange> trackChanges;
    std::vector<int> absent;                          // present tracks on which no record is read
    std::set<std::pair<std::int64_t, int>> distinct;  // each record's offset and bytes
    std::int64_t recordsWritten = 0;
    for (std::size_t track = 0; track < disk.tracks.size(); ++track) {
      std::vector<d88::RecordToWrite>& records = disk.tracks[track];
      // The minimum means that the list is only ever cut: a report that counts more records than
      // were read adds no empty ones.
      records.resize(std::min(records.size(), static_cast<std::size_t>(taken[track])));
      const int t = static_cast<int>(track);
      if (records.empty()) {
        // A track that was never there needs no mention; one with an entry but no readable record
        // does, since its entry becomes 0.
        if (source.trackPresent(t)) absent.push_back(t);
        continue;
      }
      std::vector<std::array<std::uint8_t, 16>> stored;
      source.walkTrack(t, [&](const d88::TrackRecord& record) {
        // Ends the collecting once there is one stored header for each record kept, which is the
        // pairing compareRecords relies on.
        if (stored.size() == records.size()) return false;
        std::array<std::uint8_t, 16> bytes{};
        // The header's place within repair->stored. For a disk at 5000 that is read from the file,
        // a header at 5688 gives 688; read from memory, the offset is 688 already.
        const std::int64_t within = record.headerOffset - (fromMemory ? 0 : offset);
        if (within >= 0 && within + format::kSectorHeaderSize <=
                               static_cast<std::int64_t>(repair->stored.size())) {
          std::copy_n(repair->stored.begin() + within, format::kSectorHeaderSize, bytes.begin());
        } else {
          // A record may lie outside the disk's own bytes, and then its header is read from where
          // it is.
          source.readFileBytes(record.headerOffset, bytes.data(), format::kSectorHeaderSize);
        }
        stored.push_back(bytes);
        // A set, so a record that the walks of two tracks both reach is held once. This is what
        // lets the dropped and shared counts below come out right.
        distinct.emplace(record.headerOffset, format::kSectorHeaderSize + record.dataPresent);
        return true;
      });
      recordsWritten += static_cast<std::int64_t>(records.size());
      compareRecords(index, t, stored, records, &trackChanges);
    }
    // With emit the buffer is cleared for each disk and holds that one alone; without it
    // repair->file grows by one disk after another.
    std::vector<std::uint8_t>& written = repair->emit ? diskBytes : repair->file;
    if (repair->emit) diskBytes.clear();
    // Where this disk will begin in the buffer: 0 with emit, the end of the disks before it
    // otherwise.
    const std::size_t start = written.size();
    if (!d88::appendD88Disk(disk, static_cast<std::size_t>(index), &written, why)) return false;
    // The pointer into written is taken after the append, which may have moved the buffer. Header
    // changes go straight into repair->changes, while those of the tracks wait in trackChanges so
    // that they are listed after them.
    compareHeader(index, header.data(), written.data() + start, tableTracks, shortHeader, rawTable,
                  absent, &repair->changes);
    if (repair->emit && !repair->emit(diskBytes)) {
      *why = "the output can't be written";
      return false;
    }
    repair->changes.insert(repair->changes.end(), trackChanges.begin(), trackChanges.end());
    if (!absent.empty()) {
      const bool one = absent.size() == 1;
      // For several tracks this gives the first, the last and the number. The range can have gaps:
      // tracks 3, 4 and 9 read "tracks 3 to 9 (3)".
      const std::string where = one ? "track " + std::to_string(absent.front())
                                    : "tracks " + std::to_string(absent.front()) + " to " +
                                          std::to_string(absent.back()) + " (" +
                                          std::to_string(absent.size()) + ")";
      repair->changes.push_back({index, -1, "track-absent",
                                 where + ": no record read on " + (one ? "it" : "them") +
                                     ": written as absent (entry 0)"});
    }

    // The bytes of the disk that no record of the output comes from.
    std::int64_t carried = shortHeader ? format::kShortHeaderSize
                           : rawTable  ? format::kRawTableHeaderSize
                                       : format::kDiskHeaderSize;
    // With a header of 688 bytes and two records of 16 + 256 bytes, 688 + 544 = 1232 bytes are
    // carried; if the disk holds 1300, 68 are reported as dropped.
    for (const auto& [at, bytes] : distinct) carried += bytes;
    if (held > carried) {
      repair->changes.push_back(
          {index, -1, "dropped",
           std::to_string(held - carried) +
               " bytes of the disk on no track's records left out (between or after its tracks)"});
    }
    // If two tracks both walk the same 16 records, 32 are written but 16 are distinct, so 16 are
    // reported as shared.
    const auto shared = recordsWritten - static_cast<std::int64_t>(distinct.size());
    if (shared > 0) {
      repair->changes.push_back({index, -1, "shared",
                                 records(shared) +
                                     " that the walks of several tracks share written again for "
                                     "each track after the first"});
    }
    // Where the disk ends as read: its last record may run on past its
    // size field to the file's end.
    chainEnd =
        std::max({chainEnd, offset + held, fromMemory ? offset + report.spanEnd : report.spanEnd});
    // Moved out at the very end, after its last use in this pass.
    if (repair->keepDisks) repair->disks.push_back(std::move(disk));
  }
  // chainEnd is the furthest end of the disks, not that of the last one read, so bytes that an
  // earlier disk reaches aren't taken for trailing ones.
  if (image.fileSize() > chainEnd) {
    repair->changes.push_back(
        {-1, -1, "trailing",
         std::to_string(image.fileSize() - chainEnd) + " bytes after the last disk left out"});
  }
  return true;
}

// Hands each repaired disk to emit in order and, on success, replaces changes with the list. An
// empty list means that the output equals the input byte for byte. If emit returns false,
// planRepair stops and this fails with its reason.
bool repairImage(d88::D88Image& image,
                 const std::function<bool(const std::vector<std::uint8_t>& disk)>& emit,
                 std::vector<RepairChange>* changes, std::string* why) {
  // Each disk's bytes are held to the input's: while all before it are the
  // same, it starts where its input disk does, whose bytes repair holds.
  std::int64_t at = 0;
  bool same = true;
  Repair repair;
  repair.emit = [&](const std::vector<std::uint8_t>& disk) {
    // planRepair fills repair.stored with this disk's input before it calls emit, so the two
    // belong together. Once one disk differs, same stays false for the rest.
    same = same && disk == repair.stored;
    at += static_cast<std::int64_t>(disk.size());
    return emit(disk);
  };
  if (!planRepair(image, &repair, why)) return false;
  // Equal disks aren't enough: the total must also match the file's size, or bytes of the input
  // have no counterpart in the output.
  same = same && at == image.fileSize();
  // Covers differences that none of the comparisons put into words, so that a changed output
  // doesn't come with an empty list.
  if (!same && repair.changes.empty()) {
    repair.changes.push_back(
        {-1, -1, "layout", "the disks' records laid out anew in the canonical layout"});
  }
  *changes = std::move(repair.changes);
  return true;
}

// The callback accepts every disk, so a failure comes from planRepair itself. The output may then
// hold the disks finished before it and is of use only when this returns true.
bool repairFile(d88::D88Image& image, std::vector<std::uint8_t>* output,
                std::vector<RepairChange>* changes, std::string* why) {
  output->clear();
  // The input's size is just a first guess that spares regrowing; the output may be shorter or
  // longer.
  output->reserve(static_cast<std::size_t>(image.fileSize()));
  return repairImage(
      image,
      [output](const std::vector<std::uint8_t>& disk) {
        output->insert(output->end(), disk.begin(), disk.end());
        return true;
      },
      changes, why);
}

std::string changesJson(const std::vector<RepairChange>& changes) {
  using Json = nlohmann::ordered_json;
  // Made an array from the start, so that no changes give [] and not null.
  Json list = Json::array();
  for (const RepairChange& change : changes) {
    // Negative numbers become null: a change of disk 0 as a whole has "disk" 0 and "track" null,
    // and one of the file as a whole has null for both.
    list.push_back({{"disk", change.disk >= 0 ? Json(change.disk) : Json(nullptr)},
                    {"track", change.track >= 0 ? Json(change.track) : Json(nullptr)},
                    {"change", change.code},
                    {"message", change.message}});
  }
  // The indent of -1 puts everything on one line. Bytes that aren't valid UTF-8 are replaced,
  // where the default handler would throw.
  return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}
