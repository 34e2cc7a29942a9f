// What d88info's output forms share, and each form's writer: the text
// (text_form.cpp), the brief lines (brief_form.cpp), the JSON document
// (json_form.cpp) and the findings of --check (check_form.cpp), each made
// from a disk's report; listing.cpp picks the form and writes an image's
// listing, duplicates_form.cpp the groups of disks of one content. Private
// to info/.

#ifndef INFO_FORMS_H_
#define INFO_FORMS_H_

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "info/listing.h"
#include "inspect/compare.h"
#include "inspect/compat.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"
#include "text/unicode_text.h"

namespace forms {

// Keys in the order they are set, the order of the text listing.
using Json = nlohmann::ordered_json;

// The version of the JSON document, raised when a field changes meaning.
constexpr int kJsonVersion = 7;
// A long line of records goes to the output in pieces of about this size.
constexpr std::size_t kLinePieceBytes = 64 << 10;

// Writes to a stream, remembering the first failure, or to a string. A
// Windows console is written through the console API (writeText()), so
// that it shows the names whatever its code page.
class Sink {
 public:
  explicit Sink(std::FILE* file) : file(file) {}
  explicit Sink(std::string* text) : text(text) {}
  void write(const std::string& more) {
    if (text != nullptr) {
      *text += more;
    } else if (error == 0 && !writeText(file, more)) {
      error = errno != 0 ? errno : EIO;
    }
  }
  int finish() {
    if (file != nullptr && error == 0 && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
      error = errno != 0 ? errno : EIO;
    }
    return error;
  }

 private:
  std::FILE* file = nullptr;
  std::string* text = nullptr;
  int error = 0;
};

// A record's text or JSON, built in a buffer of its own and then appended
// to its track's line whole; what doesn't fit is dropped, though the longest
// is well under its size.
class RecordLine {
 public:
  void put(char c) {
    if (at != std::end(bytes)) *at++ = c;
  }
  void put(std::string_view text) {
    const auto room = static_cast<std::size_t>(std::end(bytes) - at);
    at = std::copy_n(text.begin(), std::min(text.size(), room), at);
  }
  void put(int value) { at = std::to_chars(at, std::end(bytes), value).ptr; }
  void appendTo(std::string& text) const {
    text.append(bytes, static_cast<std::size_t>(at - bytes));
  }

 private:
  char bytes[256];
  char* at = bytes;
};

// The form of one image's listing.
enum class Form {
  kText,     // the aligned text, with the records and the map if asked
  kBrief,    // a line per disk, then the findings about the file as a whole
  kJson,     // one document on one line
  kCheck,    // only the findings, a line each (text or JSON)
  kNothing,  // the groups of duplicates come after all images
  kExtract   // the files written, a line each (ListingOptions::extract)
};

Form formOf(const ListingOptions& options);

// "crc-error: track 3: 2 records ...": a finding's code and its sentence.
std::string codeAndMessage(const Finding& finding);

// A byte as "0x0A"; the media byte as "2D (0x00)".
using d88::format::hexByte;
using d88::format::mediaText;
// Decoded text, escaped as utf8FromShiftJis() does, with the double quote
// escaped too so that it can be quoted.
std::string quotedText(const std::string& bytes);
// A path in JSON: as it is when it is UTF-8 (JSON escapes what it must),
// otherwise escaped as the text forms show it.
Json pathJson(const std::string& path);
// Bytes as a JSON array of numbers.
Json bytesJson(const std::string& bytes);
// `json` on one line, text that isn't UTF-8 replaced.
std::string dumped(const Json& json);
Json findingJson(const Finding& finding);
// How an image is named in the text forms: its path, and for a member of
// an archive, ARCHIVE:MEMBER; both escaped.
std::string shownName(const std::string& imagePath, const std::string& member);
// The document's "image" (with "imageBytes", the path's bytes, where the
// path isn't UTF-8 and "image" shows it escaped) and, for a member of an
// archive, its "member" and "memberBytes", the name's bytes, which tell
// apart names that "member" shows alike (a name that isn't UTF-8 is shown
// escaped there).
Json imageJson(const std::string& imagePath, const std::string& member);

// What a disk is said to be where no dat given knows it.
inline constexpr char kNotKnown[] = "not in the dats given";
// What the dats know a disk as, a phrase each: "\"NAME\" by its file in
// DAT (\"DESCRIPTION\")", its file's entries (`fileKnown`) first, then its
// own (by its bytes, by its content); none when no dat knows it.
std::vector<std::string> knownPhrases(const std::vector<KnownAs>& fileKnown,
                                      const DiskReport& disk);
// The entries as JSON: [{"dat", "name", "description", "match"}...].
Json knownJson(const std::vector<KnownAs>& known);

// A reader's verdict in words: "greaseweazle refuses it: disk 0, track 5:
// status 0xB0 on C 2 H 1 R 3 N 1: it takes no error status", "MAME
// accepts it".
std::string readerWords(const ReaderVerdict& verdict);
// The verdicts as JSON: [{"reader", "verdict", "reason", "disk", "track"}].
Json readersJson(const std::vector<ReaderVerdict>& verdicts);

// The end of the run of tracks from `tracks[first]` that the records
// listing names in one entry: neighbouring track indices, each formatted and
// starting where one earlier track starts (the same `sameAs`), as the tracks
// of a table that all point at one place do. `first` + 1 when there is no
// such run.
std::size_t sharedStartRunEnd(const std::vector<TrackSummary>& tracks, std::size_t first);

// The text form of one disk: its block, then with -s its tracks' records and
// with --map its map (text_form.cpp).
// With dats given, `fileKnown` is what they know its file as (else null).
void writeDiskText(Sink& sink, const DiskReport& disk, const ListingOptions& options,
                   const std::vector<KnownAs>* fileKnown);
// The brief form: the line of one disk, its image shown as `shown`
// (brief_form.cpp).
// With dats given, `fileKnown` is what they know its file as (else null).
std::string diskLine(const std::string& shown, const DiskReport& disk,
                     const std::vector<KnownAs>* fileKnown);
// The JSON object of one disk, with -s its tracks' records written one at a
// time (json_form.cpp).
void writeDiskJson(Sink& sink, const DiskReport& disk, const ListingOptions& options);
// The check form: a finding per line, in text or as a JSON object.
std::string findingLine(const std::string& imagePath, const std::string& member,
                        const Finding& finding, bool json);

// d88info --make-dat NAME (make_dat_form.cpp): a Logiqx dat named `name`
// of `images`, whose disks are in `disks`: an entry per image, its file's
// size and hashes, and for a chain (or a disk with bytes after it) an entry
// per disk too, its own bytes'; each entry of one disk with its content
// fingerprint in a comment.
std::string logiqxDat(const std::string& name, const std::vector<ImageHashes>& images,
                      const std::vector<DiskEntry>& disks);

}  // namespace forms

#endif  // INFO_FORMS_H_
