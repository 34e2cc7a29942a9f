/*
 * Turns what was noticed about a disk image into worded findings. Facts about single tracks are
 * gathered in DiskFindings under a code and a cause, and finish() folds those sharing both into
 * one finding that names the range of tracks. Facts about a whole disk are worded at once and join
 * the list unmerged. Both kinds come out of finish() sorted by code and then track, so the order
 * in which facts are reported hardly matters. The free functions at the end each build one
 * finished finding without going through a DiskFindings.
 */
#include "inspect/findings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "d88/d88_image.h"

namespace {

// Takes a signed 64-bit value so that int and std::uint32_t arguments widen without loss. The
// functions with std::size_t or std::uint64_t limits call std::to_string themselves.
std::string number(std::int64_t value) { return std::to_string(value); }

// "0x1000": `value` in hexadecimal, `digits` of it.
std::string hexText(int value, int digits) {
  // An int of 32 bits needs at most 8 hex digits, so with "0x" and the terminator 11 characters
  // are used. `digits` is a minimum width, padded with zeros: 16 with 4 digits gives "0x0010", and
  // a longer value is not cut.
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// "track 6", or "tracks 6 to 9 (4)" for several.
std::string whereText(int first, int last, int tracks) {
  // `tracks` is a count, not the width of the range, so gaps show: tracks 2, 5 and 9 read "tracks
  // 2 to 9 (3)".
  if (tracks == 1) return "track " + number(first);
  return "tracks " + number(first) + " to " + number(last) + " (" + number(tracks) + ")";
}

// The verb after a count of records: "1 record has", "2 records have".
std::string recordsDo(std::int64_t records, const char* singularVerb, const char* pluralVerb) {
  return counted(records, "record", "records") + " " + (records == 1 ? singularVerb : pluralVerb);
}

// The message of the facts of one code and cause, told once.
std::string trackMessage(FindingCode code, int cause, const std::string& where, int tracks,
                         std::int64_t records, const std::string& firstDetail,
                         const std::string& groupDetail) {
  // A single track is told by its own detail. Several share a general sentence, in which
  // groupDetail carries either the common part or the lowest track as an example.
  const bool one = tracks == 1;
  switch (code) {
    case FindingCode::kTrackOutsideDisk:
      // The cause is where the offset points, so groupDetail holds for the whole group, as in
      // "their offsets point past the end of the file".
      return where + ": " + (one ? firstDetail : "their offsets point " + groupDetail);
    case FindingCode::kIdMismatch:
      return one ? where + ": " + firstDetail
                 : where + ": the records name another cylinder or head than the track index (" +
                       groupDetail + ")";
    case FindingCode::kCountMismatch:
      // Cause 0 comes from countDisagrees, which gives no details, so it has to be told before the
      // branch that uses them. Cause 1 comes from fewerRecordsThanCounted.
      if (cause == 0) return where + ": the records disagree on their count";
      return one ? where + ": " + firstDetail
                 : where + ": fewer records than their count says (" + groupDetail + ")";
    case FindingCode::kRecordLimit:
      // The limit is taken from SharedWalks, so the text follows the constant if it changes.
      return where + ": " + (one ? "its walk stops" : "their walks stop") +
             " where the disk's walks reach " + number(d88::SharedWalks::kMostRecords) +
             " records, the most that are read of one disk; no disk holds so many, and what lies "
             "beyond is not read";
    case FindingCode::kRecordTruncated:
      // From here on, several codes are told by the sum of their records over the group's tracks,
      // which is why they need no detail strings.
      return where + ": " + recordsDo(records, "is", "are") + " cut short by the end of the file";
    case FindingCode::kLengthMismatch:
      return where + ": " + recordsDo(records, "has", "have") +
             " a data length other than 128 << N";
    case FindingCode::kDuplicateSector:
      return where + ": " + recordsDo(records, "repeats", "repeat") +
             " the C H R N of an earlier one";
    case FindingCode::kCrcError:
      return where + ": " + recordsDo(records, "has", "have") +
             " a CRC-error status (0xA0 or 0xB0)";
    case FindingCode::kMissingMark:
      return where + ": " + recordsDo(records, "has", "have") +
             " a missing-mark status (0xE0 or 0xF0)";
    case FindingCode::kDeletedData:
      return where + ": " + recordsDo(records, "carries", "carry") + " the deleted-data mark";
    case FindingCode::kFmOverfull:
      return where + ": marked FM (density 0x40), but " +
             (one ? firstDetail : "they hold more than " + groupDetail);
    case FindingCode::kCountSwapped:
      return where + ": " +
             (one ? firstDetail
                  : "the records' counts have their two bytes swapped, as an old converter "
                    "wrote them, and are read so (" +
                        groupDetail + ")");
    case FindingCode::kUnusedAllOnes:
      return where + ": " + (one ? "its entry holds" : "their entries hold") +
             " 0xFFFFFFFF, which the writer meant as an unused entry, as 0";
    case FindingCode::kRpmFlag:
      return where + ": " +
             (one ? firstDetail
                  : "the records hold the flag that writers of 1.44 MB disks set at byte 0x0D "
                    "to tell 300 rpm from 360 rpm (" +
                        groupDetail + ")");
    default:
      // Filler tracks are told here: fillerTrack gives a detail but no groupDetail.
      return where + ": " + firstDetail;
  }
}

}  // namespace

// Only a count of exactly 1 takes the singular, so 0 reads "0 records".
std::string counted(std::int64_t count, const char* singular, const char* plural) {
  return number(count) + " " + (count == 1 ? singular : plural);
}

// Gives each code a fixed short name. The names are written out rather than derived from the
// enumerators, as "unused-ffffffff" for kUnusedAllOnes shows. The result points to a string
// literal and must not be freed.
const char* findingCodeName(FindingCode code) {
  // There is no default, so a compiler that warns about enum switches can point out a new code
  // that lacks a name. A value outside the cases gets the empty string below.
  switch (code) {
    case FindingCode::kNotAnImage:
      return "not-an-image";
    case FindingCode::kFileChanged:
      return "file-changed";
    case FindingCode::kDiskTruncated:
      return "disk-truncated";
    case FindingCode::kSizeFieldInvalid:
      return "size-field-invalid";
    case FindingCode::kSizeFieldTooLarge:
      return "size-field-too-large";
    case FindingCode::kSizeFieldShort:
      return "size-field-short";
    case FindingCode::kShortHeader:
      return "short-header";
    case FindingCode::kTrackOutsideDisk:
      return "track-outside-disk";
    case FindingCode::kMediaMismatch:
      return "media-mismatch";
    case FindingCode::kIdMismatch:
      return "id-mismatch";
    case FindingCode::kCountMismatch:
      return "count-mismatch";
    case FindingCode::kRecordLimit:
      return "record-limit";
    case FindingCode::kRecordTruncated:
      return "record-truncated";
    case FindingCode::kLengthMismatch:
      return "length-mismatch";
    case FindingCode::kDuplicateSector:
      return "duplicate-sector";
    case FindingCode::kCrcError:
      return "crc-error";
    case FindingCode::kMissingMark:
      return "missing-mark";
    case FindingCode::kDeletedData:
      return "deleted-data";
    case FindingCode::kFmOverfull:
      return "fm-overfull";
    case FindingCode::kFillerTrack:
      return "filler-track";
    case FindingCode::kCountSwapped:
      return "count-swapped";
    case FindingCode::kUnusedAllOnes:
      return "unused-ffffffff";
    case FindingCode::kRawTrackTable:
      return "raw-track-table";
    case FindingCode::kRpmFlag:
      return "rpm-flag";
    case FindingCode::kMoreDisks:
      return "more-disks";
    case FindingCode::kTrailingBytes:
      return "trailing-bytes";
    case FindingCode::kArchiveDamaged:
      return "archive-damaged";
    case FindingCode::kMemberTooLarge:
      return "member-too-large";
    case FindingCode::kMemberEncrypted:
      return "member-encrypted";
    case FindingCode::kDecoderMemory:
      return "decoder-memory";
    case FindingCode::kDecompressedLimit:
      return "decompressed-limit";
    case FindingCode::kFileSystemDamaged:
      return "file-system-damaged";
  }
  return "";
}

// Stores one fact and keeps lowestTrack at the smallest track seen for its code and cause. A
// caller that asks wordsNeeded must do so before this call, because afterwards the track is no
// longer below the lowest.
void DiskFindings::addTrack(FindingCode code, int cause, int track, std::int64_t records,
                            std::string detail, std::string groupDetail) {
  facts.push_back({code, cause, track, records, std::move(detail), std::move(groupDetail)});
  const auto [lowest, added] = lowestTrack.emplace(std::pair{code, cause}, track);
  // emplace leaves an existing entry alone and hands back its iterator, so a repeated code and
  // cause is lowered here.
  if (!added) lowest->second = std::min(lowest->second, track);
}

// Tells whether a fact's detail strings can still be used. finish() reads only the details of the
// group's lowest track, so words for a higher one would be built for nothing. For tracks reported
// as 5, 3, 7, the words are built for 5 and 3 and skipped for 7. An equal track needs none either,
// since the stable sort keeps the earlier fact in front.
bool DiskFindings::wordsNeeded(FindingCode code, int cause, int track) const {
  const auto lowest = lowestTrack.find({code, cause});
  return lowest == lowestTrack.end() || track < lowest->second;
}

// Appends a finding about the whole disk, which finish() copies without merging. It becomes the
// last element of diskFacts, and diskTruncated relies on that.
void DiskFindings::addDisk(FindingCode code, std::string message) {
  Finding finding;
  finding.code = code;
  finding.disk = disk;
  finding.message = std::move(message);
  diskFacts.push_back(std::move(finding));
}

// Uses the place the offset points to as the cause, so offsets into the header, past the size
// field and past the end of the file become separate findings.
void DiskFindings::trackOutsideDisk(int track, std::uint32_t entry, OutsideDisk where,
                                    std::uint32_t sizeField) {
  std::string to;
  switch (where) {
    case OutsideDisk::kIntoHeader:
      to = "into the disk header";
      break;
    case OutsideDisk::kPastSizeField:
      to = "past the disk's size field (" + number(sizeField) + ")";
      break;
    case OutsideDisk::kPastFileEnd:
      to = "past the end of the file";
      break;
  }
  // The fact is stored even when its words are not needed, because its track still counts in the
  // group's range and number.
  if (!wordsNeeded(FindingCode::kTrackOutsideDisk, static_cast<int>(where), track)) {
    addTrack(FindingCode::kTrackOutsideDisk, static_cast<int>(where), track, 0);
    return;
  }
  addTrack(FindingCode::kTrackOutsideDisk, static_cast<int>(where), track, 0,
           "its offset " + number(entry) + " points " + to, to);
}

// Reports a track whose records name another C and H than its index stands for. The group's
// wording cites only what the lowest track's records say, since the wanted values differ from
// track to track.
void DiskFindings::idMismatch(int track, int c, int h, int wantedC, int wantedH) {
  if (!wordsNeeded(FindingCode::kIdMismatch, 0, track)) {
    addTrack(FindingCode::kIdMismatch, 0, track, 0);
    return;
  }
  const std::string says = "C " + number(c) + " H " + number(h);
  addTrack(FindingCode::kIdMismatch, 0, track, 0,
           "the records say " + says + ", where the track index means C " + number(wantedC) +
               " H " + number(wantedH),
           "track " + number(track) + "'s records say " + says);
}

// Cause 0 keeps this apart from the counts that are merely too high, which use cause 1.
void DiskFindings::countDisagrees(int track) { addTrack(FindingCode::kCountMismatch, 0, track, 0); }

// Reports under cause 1 of the same code. With 16 counted and 15 found on track 3, a group reads
// "fewer records than their count says (track 3: 16 counted, 15 found)".
void DiskFindings::fewerRecordsThanCounted(int track, int counted, int found) {
  if (!wordsNeeded(FindingCode::kCountMismatch, 1, track)) {
    addTrack(FindingCode::kCountMismatch, 1, track, 0);
    return;
  }
  addTrack(
      FindingCode::kCountMismatch, 1, track, 0,
      "the records count " + number(counted) + " but " + number(found) +
          (found == 1 ? " was" : " were") + " found",
      "track " + number(track) + ": " + number(counted) + " counted, " + number(found) + " found");
}

// Serves the codes whose message needs only a number of records. The cause is 0, so all tracks of
// one code join: 3 records on track 2 and 1 on track 5 are told as "4 records".
void DiskFindings::records(FindingCode code, int track, std::int64_t records) {
  addTrack(code, 0, track, records);
}

// `bytes` includes the marks and CRCs, and `capacity` is what it is compared with in the text. The
// caller decides that the track is overfull; nothing is checked here.
void DiskFindings::fmOverfull(int track, std::int64_t bytes, int capacity,
                              const std::string& media) {
  if (!wordsNeeded(FindingCode::kFmOverfull, 0, track)) {
    addTrack(FindingCode::kFmOverfull, 0, track, 0);
    return;
  }
  // Shared by both wordings: the single one ends with it, and the group one starts with it and
  // adds the lowest track's bytes.
  const std::string carried = "the " + number(capacity) + " bytes that an FM track of a " + media +
                              " disk carries in a turn";
  addTrack(FindingCode::kFmOverfull, 0, track, 0,
           "its records hold " + number(bytes) + " bytes with their marks and CRCs, more than " +
               carried,
           carried + " (track " + number(track) + "'s records: " + number(bytes) +
               " bytes with their marks and CRCs)");
}

void DiskFindings::fillerTrack(int track, int c, int h, int records, int sectorBytes,
                               int cylinders) {
  // Words are built for each track without asking wordsNeeded, and no groupDetail is passed
  // because trackMessage doesn't use one for this code.
  addTrack(FindingCode::kFillerTrack, 0, track, 0,
           "C " + number(c) + " H " + number(h) + " is a filler track beyond the disk's " +
               counted(cylinders, "cylinder", "cylinders") + ", " +
               counted(records, "record", "records") + " of " + number(sectorBytes) +
               " bytes, each with the deleted-data mark; it is left out of the layout");
}

// `stored` is the count as it stands in the records and `meant` the one it is read as: 4096 is
// 0x1000, and with its bytes swapped 0x0010, which is 16. The caller passes both; no swap is done
// here.
void DiskFindings::countSwapped(int track, int stored, int meant) {
  if (!wordsNeeded(FindingCode::kCountSwapped, 0, track)) {
    addTrack(FindingCode::kCountSwapped, 0, track, 0);
    return;
  }
  const std::string hex = hexText(stored, 4);
  addTrack(FindingCode::kCountSwapped, 0, track, 0,
           "the records count " + number(stored) + " (" + hex + "), which is " + number(meant) +
               " with its two bytes swapped, as an old converter wrote it; read as " +
               number(meant),
           "track " + number(track) + ": " + hex + " read as " + number(meant));
}

void DiskFindings::unusedAllOnes(int track) { addTrack(FindingCode::kUnusedAllOnes, 0, track, 0); }

// Needs no detail, since trackMessage words this code from the number of tracks and the limit
// alone.
void DiskFindings::recordLimit(int track) { addTrack(FindingCode::kRecordLimit, 0, track, 0); }

// The flag's value is the cause, so tracks with different values are told in separate findings and
// the hex value quoted for a group holds for all its tracks.
void DiskFindings::rpmFlag(int track, int value) {
  if (!wordsNeeded(FindingCode::kRpmFlag, value, track)) {
    addTrack(FindingCode::kRpmFlag, value, track, 0);
    return;
  }
  const std::string hex = hexText(value, 2);
  addTrack(FindingCode::kRpmFlag, value, track, 0,
           "the records hold " + hex +
               " at byte 0x0D, the flag that writers of 1.44 MB disks set there to tell 300 rpm "
               "from 360 rpm",
           "track " + number(track) + "'s: " + hex);
}

// Adds one finding for the disk, with the tracks lost to the cut if there are any. firstMissing
// and lastMissing are used only when missingTracks is above 0.
void DiskFindings::diskTruncated(std::uint32_t sizeField, std::int64_t bytesHeld, int firstMissing,
                                 int lastMissing, int missingTracks) {
  std::string message = "the size field says " + number(sizeField) + " bytes, but the file holds " +
                        counted(bytesHeld, "byte", "bytes") + " from the disk's start";
  if (missingTracks > 0) {
    message += "; " + whereText(firstMissing, lastMissing, missingTracks) +
               (missingTracks == 1 ? " lies" : " lie") + " past the end of the file";
  }
  addDisk(FindingCode::kDiskTruncated, message);
  // The track fields are filled in on the finding that addDisk has just appended, so nothing may
  // be added to diskFacts in between. Without missing tracks they keep their defaults.
  if (missingTracks > 0) {
    Finding& finding = diskFacts.back();
    finding.track = firstMissing;
    finding.lastTrack = lastMissing;
    finding.trackCount = missingTracks;
  }
}

// For a size too small to hold the header. assumedBytes is the length the disk is given instead,
// and the message states it because the field itself can't be used.
void DiskFindings::sizeFieldInvalid(std::uint32_t sizeField, std::int64_t assumedBytes) {
  addDisk(FindingCode::kSizeFieldInvalid,
          "the size field says " + number(sizeField) +
              ", less than the 688-byte header: the disk ends the chain and is taken to run to "
              "the end of the file (" +
              counted(assumedBytes, "byte", "bytes") + ")");
}

void DiskFindings::sizeFieldTooLarge(std::uint32_t sizeField) {
  addDisk(FindingCode::kSizeFieldTooLarge,
          "the size field says " + number(sizeField) +
              ", 2^31 or more: no track can be reached, so every track is taken as absent");
}

// bytesShort is how far the records run beyond the size field, not the size they would need.
void DiskFindings::sizeFieldShort(std::uint32_t sizeField, std::int64_t bytesShort) {
  addDisk(FindingCode::kSizeFieldShort, "the size field says " + number(sizeField) +
                                            ", but the records run " +
                                            counted(bytesShort, "byte", "bytes") + " past it");
}

// The table of 4-byte offsets starts at 32, so 160 entries end at 32 + 640 = 672, while 164 end at
// 688. With data from 672 on, the last four entries would be read out of that data.
void DiskFindings::shortHeader() {
  addDisk(FindingCode::kShortHeader,
          "the first track starts at 672: the header has a table of 160 tracks, and entries "
          "160 to 163 are track data");
}

// The added table begins where the usual header ends, at 0x2B0 = 688. Its 164 entries of 4 bytes
// take 656, which gives 1344 = 0x540.
void DiskFindings::rawTrackTable() {
  addDisk(FindingCode::kRawTrackTable,
          "the header's byte 0x11 is 0x10: its writer added a table of 164 raw-track offsets at "
          "0x2B0, so that the header runs to 0x540, where the track data starts");
}

// An empty `stated` means that the media byte has no known name, and is worded as "nothing known".
void DiskFindings::mediaMismatch(const std::string& stated, const std::string& inferred,
                                 const std::string& layout) {
  addDisk(FindingCode::kMediaMismatch,
          "the media byte says " + (stated.empty() ? "nothing known" : stated) +
              ", but the tracks are laid out as " + inferred + " (" + layout + ")");
}

// Builds the list from the stored facts without changing them, so it can be called again after
// more facts are added.
std::vector<Finding> DiskFindings::finish() const {
  std::vector<Finding> all = diskFacts;
  // The facts of one code and cause, in the order of their tracks.
  std::map<std::pair<FindingCode, int>, std::vector<const TrackFact*>> groups;
  // The groups hold pointers into `facts`, which stay valid because nothing is added to it in this
  // method.
  for (const TrackFact& fact : facts) groups[{fact.code, fact.cause}].push_back(&fact);
  for (auto& [key, group] : groups) {
    // Puts the lowest track in front, the one whose words were built. The sort has to be stable:
    // of two facts on the same track only the first was sure to get its details.
    std::stable_sort(group.begin(), group.end(),
                     [](const TrackFact* a, const TrackFact* b) { return a->track < b->track; });
    Finding finding;
    finding.code = key.first;
    finding.disk = disk;
    finding.track = group.front()->track;
    finding.lastTrack = group.back()->track;
    // This counts facts, so it equals the number of tracks only while a track is reported once for
    // a code and cause.
    finding.trackCount = static_cast<int>(group.size());
    std::int64_t records = 0;
    for (const TrackFact* fact : group) records += fact->records;
    finding.message = trackMessage(
        key.first, key.second, whereText(finding.track, finding.lastTrack, finding.trackCount),
        finding.trackCount, records, group.front()->detail, group.front()->groupDetail);
    all.push_back(std::move(finding));
  }
  // Codes sort by their enum values, so moving an enumerator moves its findings in the list. With
  // code and track equal, the stable sort keeps disk facts ahead of track groups, and groups in
  // the order of their causes.
  std::stable_sort(all.begin(), all.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.code, a.track) < std::tie(b.code, b.track);
  });
  return all;
}

// `why` completes the message, while looksLike is kept in a field of its own and does not appear
// in the text.
Finding notAnImageFinding(const std::string& why, const std::string& looksLike) {
  Finding finding;
  finding.code = FindingCode::kNotAnImage;
  finding.message = "not a D88 image: " + why;
  finding.looksLike = looksLike;
  return finding;
}

Finding fileChangedFinding() {
  Finding finding;
  finding.code = FindingCode::kFileChanged;
  finding.message =
      "the file's size or modification time changed while it was read: what is listed may mix "
      "its old and new bytes";
  return finding;
}

// The 64 is written into the text, so it has to be kept in step with the number of disks the
// reader looks at.
Finding moreDisksFinding(std::int64_t moreBytes, std::int64_t fromOffset) {
  Finding finding;
  finding.code = FindingCode::kMoreDisks;
  finding.message = "the file goes on after the 64 disks that are looked at: " +
                    counted(moreBytes, "more byte", "more bytes") + " from offset " +
                    number(fromOffset);
  return finding;
}

Finding trailingBytesFinding(std::int64_t bytes, std::int64_t fromOffset) {
  Finding finding;
  finding.code = FindingCode::kTrailingBytes;
  // The verb follows the count: "1 byte after the last disk, from offset 700, is no disk", but "2
  // bytes ... are no disk".
  finding.message = counted(bytes, "byte", "bytes") + " after the last disk, from offset " +
                    number(fromOffset) + (bytes == 1 ? ", is no disk" : ", are no disk");
  return finding;
}

Finding archiveDamagedFinding(const std::string& reason) {
  Finding finding;
  finding.code = FindingCode::kArchiveDamaged;
  finding.message = "the archive can't be read on: " + reason;
  return finding;
}

Finding memberTooLargeFinding(std::size_t limitBytes) {
  Finding finding;
  finding.code = FindingCode::kMemberTooLarge;
  // Shifting right by 20 divides by 1048576 and drops the rest: 67108864 bytes read "64 MiB", and
  // a limit of one and a half MiB would read "1 MiB".
  finding.message =
      "the member holds more than " + std::to_string(limitBytes >> 20) + " MiB and was not read";
  return finding;
}

Finding memberEncryptedFinding() {
  Finding finding;
  finding.code = FindingCode::kMemberEncrypted;
  finding.message = "the member is encrypted and was not read";
  return finding;
}

// An empty `member` stands for the archive itself. Otherwise the name is put in, as in
// "decompressing the archive in b.7z needs more than".
Finding decoderMemoryFinding(std::uint64_t limitBytes, const std::string& member) {
  Finding finding;
  finding.code = FindingCode::kDecoderMemory;
  finding.message = "decompressing the archive " +
                    (member.empty() ? std::string() : "in " + member + " ") + "needs more than " +
                    std::to_string(limitBytes >> 20) +
                    " MiB of memory: the rest of the archive was not read";
  return finding;
}

// Unlike in decoderMemoryFinding, `member` goes into the text unconditionally: it is the member in
// which reading stopped, so it needs a name.
Finding decompressedLimitFinding(std::uint64_t limitBytes, const std::string& member) {
  Finding finding;
  finding.code = FindingCode::kDecompressedLimit;
  finding.message = "the archive decompresses to more than " + std::to_string(limitBytes >> 20) +
                    " MiB: its reading stopped in " + member +
                    ", and the members after it were not read";
  return finding;
}

// Joins the general damage and the unreadable files into one message for the disk. firstFile and
// firstDamage are read only if damagedFiles is above 0. With no damage and no damaged files the
// text would end after its colon, so this is for file systems with something to tell.
Finding fileSystemDamagedFinding(int disk, const std::string& kind,
                                 const std::vector<std::string>& damage, int damagedFiles,
                                 const std::string& firstFile, const std::string& firstDamage) {
  Finding finding;
  finding.code = FindingCode::kFileSystemDamaged;
  finding.disk = disk;
  std::string said;
  // The separator goes before each part except the first, and the file part below follows the same
  // rule, so it reads well with or without general damage ahead of it.
  for (const std::string& each : damage) said += (said.empty() ? "" : "; ") + each;
  if (damagedFiles > 0) {
    // Only the first file is named: three files read "3 files can't be read whole (NAME: reason,
    // and more)", and a single one drops "and more".
    said += (said.empty() ? "" : "; ") + std::to_string(damagedFiles) +
            (damagedFiles == 1 ? " file" : " files") + " can't be read whole (" + firstFile + ": " +
            firstDamage + (damagedFiles > 1 ? ", and more" : "") + ")";
  }
  finding.message = "the " + kind + " file system is damaged: " + said;
  return finding;
}
