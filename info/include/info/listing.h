// The forms in which d88info shows an image: an aligned text listing for a
// person (with a map of each disk if asked), one line per disk (brief), only
// the findings (check), or a JSON document on one line for programs. All
// hold the same facts and are written disk by disk as each is inspected, so
// memory stays flat whatever the image holds. Over many images, the disks
// that hold the same content can be listed in groups.

#ifndef INFO_LISTING_H_
#define INFO_LISTING_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/raw_image.h"
#include "inspect/compare.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"
#include "inspect/identify.h"

struct ListingOptions {
  bool sectors = false;  // every record of every present track
  bool json = false;
  bool map = false;         // a grid of each disk's sectors
  bool files = false;       // the files of each disk's file system
  bool colour = false;      // colour the map with terminal escapes
  bool brief = false;       // one line per disk
  bool check = false;       // only the findings, one per line
  bool duplicates = false;  // nothing per image: the caller lists the groups
  int near = -1;            // --duplicates --near K: each disk's records hashed too, for K
  bool separated = false;   // the text listing starts with a blank line
  // --dat: what the dats given know each image and disk as, shown in every
  // form; null when none was given.
  std::shared_ptr<const DatIndex> dats;
  bool makeDat = false;  // --make-dat: nothing per image: the caller writes a dat of them
  bool compat = false;   // --compat: which other programs' readers accept each image
  // The image's name inside the archive at the image path, for an image
  // that is an archive's member: it is shown as ARCHIVE:MEMBER, and JSON
  // gives it as "member". Empty for an image file.
  std::string member;
  // The geometry given for raw sector images (--geometry), or none.
  std::optional<d88::RawGeometry> geometry;
  // Asked once the disks are inspected: whether the file changed since it
  // was opened (then the listing has the finding file-changed).
  std::function<bool()> fileChanged;
  // Called with each disk's report once the disk is listed, for a caller
  // that wants the facts behind the listing; the image may be used in it.
  std::function<void(const DiskReport&)> listed;
  // For d88info --extract: called with each disk's report (its files read)
  // and the image with that disk selected, in place of every other form;
  // what it returns is listed. The image's first line says when it holds no
  // disk, and the findings are not listed.
  std::function<std::string(const std::string& imagePath, const std::string& member,
                            const DiskReport& disk, d88::D88Image& image)>
      extract;
};

// One disk, as the groups of disks with the same content list it.
struct DiskEntry {
  std::string image;
  int disk = 0;
  std::string nameBytes;
  std::string contentSha256;
  std::string member;  // inside the archive `image`; empty for an image file
  bool raw = false;    // the disk of a raw sector image, which has no name
  // With --near: the disk's records (none where it has too many to be
  // matched record by record, `tooManyRecords`).
  std::shared_ptr<const std::vector<RecordHash>> records;
  bool tooManyRecords = false;
  // With --make-dat, for a disk of a chain (or one with bytes after it):
  // its stored bytes' hashes. A file of one disk is the file's.
  std::optional<StoredHashes> stored;
};

// One image as --make-dat lists it: the whole file's hashes and its disks.
struct ImageHashes {
  std::string image;
  std::string member;
  StoredHashes file;
  std::size_t firstDisk = 0;  // its disks in ImageOutcome::disks, from here
  std::size_t disks = 0;
};

// What the listing of one image found.
struct ImageOutcome {
  int findings = 0;              // of its disks and of the file as a whole
  std::vector<DiskEntry> disks;  // every disk whose header was read
  std::vector<ImageHashes> images;  // with --make-dat: each image listed
};

// Inspects every disk of `image`, which must be open, writes its listing to
// `out` and fills `*outcome`. Returns false when a write failed, with
// `*error` set to the errno value.
bool writeListing(std::FILE* out, d88::D88Image& image, const std::string& imagePath,
                  const ListingOptions& options, ImageOutcome* outcome, int* error);

// The same listing as a string, for callers that hold it whole (the fuzz
// target, the web page).
std::string listingText(d88::D88Image& image, const std::string& imagePath,
                        const ListingOptions& options, ImageOutcome* outcome);

// A finding about an input that holds no disk to list (an archive that is
// damaged, a member too large to read), written in the listing's form: a
// line in text (after a blank line when `options.separated`), brief and
// check; in JSON a document with no disk and the finding; nothing for
// --duplicates.
std::string fileFindingText(const std::string& imagePath, const Finding& finding,
                            const ListingOptions& options);

// A member of an archive that is no disk image (`options.member`), named
// with `why` it was skipped: a line in text and brief, in JSON a document
// with no disk and "skipped"; nothing for --check and --duplicates.
std::string skippedMemberText(const std::string& imagePath, const std::string& why,
                              const ListingOptions& options);

// An archive that holds no member at all, in the same forms: "ARCHIVE: no
// member", a document with no disk.
std::string emptyArchiveText(const std::string& imagePath, const ListingOptions& options);

// What a walk of a folder named on the command line met and didn't list:
// files that are no D88 image or archive, symbolic links (not followed) and
// special files (FIFOs, sockets, devices; not opened).
struct UnlistedFiles {
  std::int64_t notImages = 0;
  std::int64_t links = 0;
  std::int64_t specials = 0;
};

// Whether the form counts the files of a folder that are no image or
// archive, and its links and special files, in one line (text and brief)
// instead of listing each; --check and --json list each, --duplicates none.
bool countsUnlistedFiles(const ListingOptions& options);

// The one line that counts them for the folder named `folderPath`, in the
// forms that count them (after a blank line when `options.separated`, in
// text): "DIR: 3 files that are no D88 image or archive, 1 symbolic link
// and 1 special file, not listed", the counts of none left out. Empty when
// there is none, and in the other forms.
std::string unlistedFilesText(const std::string& folderPath, const UnlistedFiles& unlisted,
                              const ListingOptions& options);

// A symbolic link or special file found in a folder, which is not read:
// in JSON a document with no disk whose "skipped" says what it is
// (`what`: "a symbolic link", "a FIFO"); nothing in the other forms, the
// text and brief ones counting it instead.
std::string notReadFileText(const std::string& path, const char* what,
                            const ListingOptions& options);

// Groups `disks` by their content fingerprint and writes each group of two
// or more, in the order of their first disk; in JSON, as one document.
// Disks without content (no formatted track) are in no group.
// Returns false when a write failed, with `*error` set.
// `near` K >= 0 also lists the groups of disks whose records differ in at
// most K records.
bool writeDuplicates(std::FILE* out, const std::vector<DiskEntry>& disks, bool json, int near,
                     int* error);

namespace forms {

// d88info --compare A B (compare_form.cpp), for the command and the page:
// the pairs and their differences as text lines, a summary line last, or as
// one JSON document.
std::string comparisonText(const Comparison& comparison, const std::string& shownA,
                           const std::string& shownB);
std::string comparisonJson(const Comparison& comparison, const std::string& pathA,
                           const std::string& pathB);

}  // namespace forms

#endif  // INFO_LISTING_H_
