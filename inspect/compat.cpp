/*
 * Predicts how five other programs would take a D88 file, from the parsed report of each disk plus
 * a walk over its tracks' records. The constructor sets up one verdict per reader, addDisk judges
 * a disk at a time, and finish adds what depends on the whole file. Call finish after the last
 * addDisk, since it uses the first size field and the furthest disk end gathered there. Each
 * finding goes through say, which keeps one reason per reader, so the order of the checks decides
 * which of two equally grave reasons is reported.
 */
#include "inspect/compat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <optional>

#include "d88/format.h"

namespace {

// The readers' places in kReaderNames.
enum Reader : std::size_t { kMame, kGreaseweazle, kHxc, kFluxEngine, kSamdisk, kReaders };
static_assert(std::size(kReaderNames) == kReaders, "a place for each reader");

namespace format = d88::format;

std::string idOf(const d88::TrackRecord& record) {
  return "C " + std::to_string(record.c) + " H " + std::to_string(record.h) + " R " +
         std::to_string(record.r) + " N " + std::to_string(record.n);
}

// What one track's records hold that some reader minds: the first record
// of each kind, in walk order.
struct TrackScan {
  // A kind no record shows stays empty. One record can fill several slots: status 0xA0 with data
  // fills status, unusualStatus and errorWithData.
  std::optional<d88::TrackRecord> status, unusualStatus, deleted, reserved13, lengthNotSize,
      lengthOver, lengthShort, errorWithData;
  bool densityMixed = false, sizesMixed = false, cylindersMixed = false;
};

// Walks the track once and sorts its records by kind, so that addDisk can phrase its reasons per
// reader without walking again.
TrackScan scanTrack(d88::D88Image& image, const TrackSummary& summary) {
  TrackScan scan;
  std::optional<d88::TrackRecord> first;
  int seen = 0;
  const auto keep = [](std::optional<d88::TrackRecord>& slot, const d88::TrackRecord& record) {
    if (!slot) slot = record;
  };
  image.walkTrack(summary.track, [&](const d88::TrackRecord& record) {
    // Keeps the scan to the records the summary counted: with 16 of them, the seventeenth call
    // returns false before anything is noted.
    if (seen++ == summary.records) return false;
    if (!first) first = record;
    // N gives the size as 128 << N, so N 2 means 512 bytes. An N above 8 counts as size 0 here, so
    // any data under it is noted as not its size.
    const int bytes = record.n <= 8 ? 128 << record.n : 0;
    if (record.status != 0) keep(scan.status, record);
    if (record.status != 0 && record.status != 0xB0) keep(scan.unusualStatus, record);
    if (record.deleted != 0) keep(scan.deleted, record);
    if (record.dataLength != bytes) keep(scan.lengthNotSize, record);
    // N is capped at 8 rather than zeroed, so under N 9 a record is over only beyond 32768 bytes,
    // though any data there already fills lengthNotSize.
    if (record.dataLength > (128 << std::min(record.n, 8))) keep(scan.lengthOver, record);
    if (record.dataLength < bytes) keep(scan.lengthShort, record);
    if ((record.status == 0xA0 || record.status == 0xF0) && record.dataLength > 0) {
      keep(scan.errorWithData, record);
    }
    // Starts at 0, so a read that stores nothing leaves the record unmarked.
    std::uint8_t reserved = 0;
    image.readFileBytes(record.headerOffset + 13, &reserved, 1);
    if (reserved != 0) keep(scan.reserved13, record);
    // Comparing with the first record alone is enough to find a mix: sizes N 1, 1, 2 set
    // sizesMixed at the third record.
    scan.densityMixed |= record.density != first->density;
    scan.sizesMixed |= record.n != first->n;
    scan.cylindersMixed |= record.c != first->c;
    return true;
  });
  return scan;
}

// A media byte that writers use: one with a name.
bool knownMedia(int media) { return *format::mediaTypeName(media) != '\0'; }

}  // namespace

// The words for a sentence with the file as its object, hence "reads part of". kRefuses leaves the
// switch and shares the final return with any value that has no case.
const char* acceptanceWords(Acceptance acceptance) {
  switch (acceptance) {
    case Acceptance::kAccepts:
      return "accepts";
    case Acceptance::kMisreads:
      return "misreads";
    case Acceptance::kReadsPart:
      return "reads part of";
    case Acceptance::kRefuses:
      break;
  }
  return "refuses";
}

const char* acceptanceCode(Acceptance acceptance) {
  // Only this value's words contain spaces, so it alone needs a separate code.
  return acceptance == Acceptance::kReadsPart ? "reads-part" : acceptanceWords(acceptance);
}

CompatTally::CompatTally(const std::string& imagePath) {
  // The extension keeps its dot, and lower case lets finish compare exactly: "GAME.D88" gives
  // ".d88", a name without an extension gives an empty string.
  extension = std::filesystem::u8path(imagePath).extension().u8string();
  // tolower is undefined for negative values, which the bytes of a non-ASCII name can be where
  // char is signed, hence the cast to unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Verdicts are made in the order of kReaderNames, which lets say index them with the Reader
  // constants.
  for (const char* name : kReaderNames) {
    verdicts.emplace_back();
    verdicts.back().reader = name;
  }
}

void CompatTally::say(std::size_t reader, Acceptance acceptance, int disk, int track,
                      std::string reason) {
  ReaderVerdict& verdict = verdicts[reader];
  // Relies on the Acceptance values being ordered from mildest to gravest. An equal one is dropped
  // too, so a later track never replaces an earlier track's reason of the same kind.
  if (acceptance <= verdict.acceptance) return;  // the first of the gravest kind stays
  // The whole verdict is replaced, so the reader's name has to be carried over.
  verdict = {verdict.reader, acceptance, std::move(reason), disk, track};
}

void CompatTally::addDisk(d88::D88Image& image, const DiskReport& disk) {
  // Such a disk adds nothing, not even its end to chainEnd.
  if (!disk.headerRead) return;
  const int d = disk.index;
  const int media = disk.mediaType;
  if (d == 0) firstSizeField = static_cast<int>(disk.sizeField);
  // The furthest end of any disk so far; finish counts the bytes beyond it as trailing data.
  chainEnd = std::max(chainEnd, disk.spanEnd);
  using A = Acceptance;

  // The media byte.
  if (!knownMedia(media)) {
    for (const std::size_t reader : {kMame, kHxc, kSamdisk}) {
      say(reader, A::kRefuses, d, -1, "media byte " + format::hexByte(media) + " is none it knows");
    }
  }
  if (media == format::kMedia1D) say(kHxc, A::kRefuses, d, -1, "it takes no 1D (0x30) disk");
  if (media != format::kMedia2D && media != format::kMedia2HD) {
    say(kGreaseweazle, A::kMisreads, d, -1,
        "media " + format::mediaText(media) +
            " is read as a high-density disk (500 kbps, 360 rpm)");
  }
  // For example, entry 5 is cylinder 5 on such a disk but is read as cylinder 2, head 1.
  if (disk.layout.oneTrackPerIndex) {
    say(kGreaseweazle, A::kMisreads, d, -1,
        "a track per table entry (one head) is read as two heads, cylinder = entry / 2");
  }
  if (media != format::kMedia2HD && disk.layout.cylinders > 42) {
    say(kFluxEngine, A::kMisreads, d, -1,
        std::to_string(disk.layout.cylinders) + " cylinders of media " + format::mediaText(media) +
            " are read as a 40-track disk's");
  }
  const bool shortHeader =
      std::any_of(disk.findings.begin(), disk.findings.end(),
                  [](const Finding& finding) { return finding.code == FindingCode::kShortHeader; });
  // The 16 bytes between 672 and 688 are four table entries of 4 bytes. Only these two known media
  // types have 164 entries read (see mameEntries); the others stop well before entry 160.
  if (shortHeader && (media == format::kMedia2DD || media == format::kMedia2HD)) {
    say(kMame, A::kMisreads, d, -1,
        "a 672-byte header: table entries 160 to 163 are read from the first record");
  }
  if (disk.sizeField == 0) {
    say(kGreaseweazle, A::kRefuses, d, -1, "a size field of 0 makes it walk the file forever");
  }

  // The tracks: how many it reads, their places, their records.
  const bool oneHead = media == format::kMedia1D || media == format::kMedia1DD;
  // This gives 84 entries for 2D, 42 for 1D, 82 for 1DD and 164 for the rest.
  const int mameEntries =
      (media == format::kMedia2D || media == format::kMedia1D ? 42 : 82) * (oneHead ? 1 : 2);
  // The last formatted track with records of its own, against which the next one's place is
  // checked.
  const TrackSummary* previous = nullptr;
  bool missingSeen = false;
  int missingTrack = -1;
  std::int64_t lowestStart = -1;
  for (const TrackSummary& summary : disk.tracks) {
    const int t = summary.track;
    // Only remembered here: a missing track costs data only if a formatted one follows it, so the
    // verdict waits until one turns up.
    if (summary.state == TrackState::kMissing && !missingSeen) {
      missingSeen = true;
      missingTrack = t;
    }
    if (!summary.formatted()) continue;
    if (missingSeen) {
      say(kMame, A::kReadsPart, d, missingTrack,
          "it stops at a track that starts past the file's end, and leaves out track " +
              std::to_string(t) + " and those after it");
    }
    if (t >= mameEntries) {
      say(kMame, A::kReadsPart, d, t,
          "it reads " + std::to_string(mameEntries) + " table entries of media " +
              format::mediaText(media) + ", not this track");
    }
    // Track 82 is cylinder 82 on a one-headed disk and is reported, but cylinder 41 on a
    // two-headed one and passes.
    if ((oneHead ? t : t / 2) >= 82) {
      say(kSamdisk, A::kReadsPart, d, t, "it reads 82 cylinders at most, not this track");
    }
    // Skipping also keeps previous and lowestStart untouched; otherwise the shared start would
    // look like a track stored out of order.
    if (summary.sameAs >= 0) continue;  // its records are an earlier track's
    // Made relative to the disk, so that the header sizes compared after the loop also fit the
    // second and later disks of a file.
    const std::int64_t start = summary.start - disk.fileOffset;
    if (lowestStart < 0 || start < lowestStart) lowestStart = start;
    if (previous != nullptr && summary.start <= previous->start) {
      say(kSamdisk, A::kReadsPart, d, t,
          "it starts before track " + std::to_string(previous->track) +
              ": this track and every one after it are left out");
    }
    // Catches gaps and overlaps alike, while the check above only minds a start that fails to move
    // forward.
    if (previous != nullptr && summary.start != previous->recordsEnd) {
      say(kFluxEngine, A::kMisreads, d, t,
          "it isn't stored right after track " + std::to_string(previous->track) +
              ", and the tracks are read one after another");
    }
    // Moves on even after a track out of order, so each track is compared with its nearest
    // predecessor, not with the highest start so far.
    previous = &summary;
    if (summary.countsDiffer()) {
      say(kGreaseweazle, A::kRefuses, d, t, "its records disagree on the record count");
      say(kFluxEngine, A::kRefuses, d, t, "its records disagree on the record count");
      say(kSamdisk, A::kMisreads, d, t,
          "its records disagree on the record count, and the latest count decides");
    }
    if (summary.duplicates > 0) {
      say(kFluxEngine, A::kReadsPart, d, t, "of records with one identifier only the last is kept");
    }
    const TrackScan scan = scanTrack(image, summary);
    if (scan.status) {
      const std::string what =
          "status " + format::hexByte(scan.status->status) + " on " + idOf(*scan.status);
      say(kGreaseweazle, A::kRefuses, d, t, what + ": it takes no error status");
      say(kFluxEngine, A::kRefuses, d, t, what + ": it takes no error status");
      say(kHxc, A::kMisreads, d, t, what + " is read as an ID CRC error");
    }
    // A track whose only error status is 0xB0 fills scan.status but not this slot, so it passes
    // here.
    if (scan.unusualStatus) {
      say(kMame, A::kMisreads, d, t,
          "status " + format::hexByte(scan.unusualStatus->status) + " on " +
              idOf(*scan.unusualStatus) + " is read as a good sector (it keeps 0xB0 only)");
    }
    if (scan.deleted) {
      const std::string what = "the deleted-data mark on " + idOf(*scan.deleted);
      say(kGreaseweazle, A::kRefuses, d, t, what + ": it takes no deleted data");
      say(kFluxEngine, A::kRefuses, d, t, what + ": it takes no deleted data");
      say(kHxc, A::kMisreads, d, t, what + " is left out: read as plain data");
    }
    if (scan.densityMixed) {
      say(kGreaseweazle, A::kRefuses, d, t, "FM and MFM records on one track");
      for (const std::size_t reader : {kMame, kHxc, kFluxEngine}) {
        say(reader, A::kMisreads, d, t,
            "FM and MFM records on one track: all are read in the first record's density");
      }
    }
    if (scan.sizesMixed) {
      say(kFluxEngine, A::kRefuses, d, t, "records of more than one size on one track");
    }
    if (scan.cylindersMixed) {
      say(kFluxEngine, A::kRefuses, d, t, "records of more than one cylinder (C) on one track");
    }
    if (scan.reserved13) {
      say(kFluxEngine, A::kRefuses, d, t,
          "byte 0x0D of " + idOf(*scan.reserved13) + "'s header isn't 0");
    }
    // Taking N from the length, 512 bytes under N 1 would come out as N 2.
    if (scan.lengthNotSize) {
      const std::string what = idOf(*scan.lengthNotSize) + " holds " +
                               std::to_string(scan.lengthNotSize->dataLength) +
                               " bytes of data, not its size's";
      say(kGreaseweazle, A::kRefuses, d, t, what);
      say(kHxc, A::kMisreads, d, t, what + ": its N is made from the length");
    }
    if (scan.lengthOver) {
      say(kSamdisk, A::kRefuses, d, t,
          idOf(*scan.lengthOver) + " holds more data than its size: too much data");
    }
    // With N 2 and 256 bytes held, a reader that steps by 512 looks for the next header 256 bytes
    // too far on.
    if (scan.lengthShort) {
      say(kFluxEngine, A::kMisreads, d, t,
          idOf(*scan.lengthShort) +
              " holds less data than its size, and the next header is "
              "read from its size's end");
    }
    if (scan.errorWithData) {
      say(kSamdisk, A::kMisreads, d, t,
          "status " + format::hexByte(scan.errorWithData->status) + " on " +
              idOf(*scan.errorWithData) +
              " with data: the data is read as the next record's header");
    }
  }
  // Stays -1 when no track is formatted, and the check is then skipped. The lowest start is used
  // because track 0 need not be stored first.
  if (lowestStart >= 0 && lowestStart != format::kShortHeaderSize &&
      lowestStart != format::kDiskHeaderSize) {
    say(kGreaseweazle, A::kRefuses, d, -1,
        "its first track starts at " + std::to_string(lowestStart) +
            ", not at 672 or 688: an unsupported track table length");
  }
}

std::vector<ReaderVerdict> CompatTally::finish(const d88::D88Image& image, int disks) {
  using A = Acceptance;
  const std::int64_t size = image.fileSize();
  // The two lists differ: .d98 and .1dd are only in this one, .2d only in the next. This one
  // matters only for a single disk whose size field is wrong.
  const bool knownExtension = extension == ".d88" || extension == ".88d" || extension == ".d77" ||
                              extension == ".d68" || extension == ".d98" || extension == ".d8u" ||
                              extension == ".1dd";
  const bool hxcExtension = extension == ".d88" || extension == ".d77" || extension == ".88d" ||
                            extension == ".d8u" || extension == ".2d" || extension == ".d68";
  if (!hxcExtension) {
    say(kHxc, A::kRefuses, -1, -1,
        "it takes a file by its name's extension only, and not " +
            (extension.empty() ? std::string("one without") : extension));
  }
  // These concern the file, so disk and track are -1. A graver verdict from addDisk stays, and
  // "reads part" never replaces a refusal.
  if (disks > 1) {
    const std::string first = "only the first of the " + std::to_string(disks) + " disks";
    say(kMame, A::kRefuses, -1, -1,
        "a file of " + std::to_string(disks) +
            " disks: identify wants the first disk's size field to be the file's size");
    say(kGreaseweazle, A::kReadsPart, -1, -1,
        "one of the " + std::to_string(disks) + " disks, the one its ::index names (0 if none)");
    say(kHxc, A::kReadsPart, -1, -1,
        "one of the " + std::to_string(disks) + " disks, the one its name's suffix names");
    say(kFluxEngine, A::kReadsPart, -1, -1, first);
    say(kSamdisk, A::kReadsPart, -1, -1, first);
  } else if (disks == 1 && firstSizeField >= 0 && firstSizeField != size) {
    const std::string what = "the size field (" + std::to_string(firstSizeField) +
                             ") isn't the file's size (" + std::to_string(size) + ")";
    say(kMame, A::kRefuses, 0, -1, what + ", which identify wants");
    if (!knownExtension) say(kSamdisk, A::kRefuses, 0, -1, what + ", in a file not named as D88");
  }
  // With no disks there is no chain to measure from, so the whole file isn't reported as trailing
  // bytes.
  if (disks > 0 && size > chainEnd) {
    const std::int64_t after = size - chainEnd;
    const std::string what = std::to_string(after) + " bytes after the last disk";
    // 31 trailing bytes are refused, while 32 are enough to be taken for another disk's header.
    if (after < 32) {
      say(kGreaseweazle, A::kRefuses, -1, -1, what + ": too few for the next disk's header");
      say(kHxc, A::kRefuses, -1, -1, what + ": its disks' sizes don't add up to the file's");
    } else {
      say(kGreaseweazle, A::kMisreads, -1, -1, what + " are read as another disk");
      say(kHxc, A::kMisreads, -1, -1, what + " are read as another disk");
    }
  }
  // One verdict per reader in the order of kReaderNames, including readers for which nothing was
  // said.
  return verdicts;
}
