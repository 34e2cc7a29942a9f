// Dat files: the lists of known files that collections are identified
// against. Three forms are read, each told by its content:
//  - Logiqx XML (<datafile>, the form of TOSEC's and most ROM managers'
//    dats; MAME's own <mame> list has the same shape): a <game> or
//    <machine> per entry, its <description>, a <rom> per file with its
//    size and hashes;
//  - MAME software lists (<softwarelist>): a <software> per title, a <rom>
//    per disk image in its parts' data areas, each disk of a chain split out;
//  - ClrMamePro's text form: game ( name "..." description "..." rom ( name
//    x.d88 size 348848 crc 0a1b2c3d md5 ... sha1 ... ) ).
// An entry may carry the content fingerprint of its disk (d88info
// --make-dat writes it) as a comment "content-sha256 HEX": a <comment>
// element of a Logiqx entry, a comment "..." of a ClrMamePro one.

#ifndef INSPECT_DAT_FILE_H_
#define INSPECT_DAT_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XmlElement;

struct DatRom {
  std::string name;
  std::optional<std::int64_t> size;
  // Lower-case hex, the CRC-32 as 8 digits (one given with fewer is padded
  // with zeros); empty where the dat gives none.
  std::string crc32, md5, sha1;
  // A hash it gives is none of its kind (not hex, or of another length):
  // the rom matches nothing.
  bool malformed = false;
};

struct DatEntry {
  std::string name;
  std::string description;
  std::vector<DatRom> roms;
  std::vector<std::string> contentSha256;  // 64 lower-case hex digits each
};

struct DatFile {
  std::string path;  // as it was named
  std::string form;  // "logiqx", "software-list" or "clrmamepro"
  std::string name;  // the dat's own name, from its header; may be empty
  std::vector<DatEntry> entries;
};

// The word a comment starts with that holds an entry's content fingerprint.
inline constexpr std::string_view kContentComment = "content-sha256 ";

// Reads the dat file whose bytes are `bytes` into `*dat` (all but its
// path). False, with `*why` in words, when it is none of the three forms or
// can't be read as its form.
bool readDat(std::string_view bytes, DatFile* dat, std::string* why);

// The same for an XML dat already parsed into its document element `root`
// (the page parses XML with the browser's own parser).
bool readXmlDat(const XmlElement& root, DatFile* dat, std::string* why);

#endif  // INSPECT_DAT_FILE_H_
