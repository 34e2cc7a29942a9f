// What d88info finds out about each disk of an image: its header, its tracks,
// whether d88cut would recognise it as the system disk, and for a system disk
// how much of each output the disk's sectors supply. The facts are gathered
// with the same reader calls that d88cut makes, so they match what it does.

#ifndef INFO_DISK_REPORT_H_
#define INFO_DISK_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"

// A sector of size code n holds this many bytes shifted left by n.
constexpr int kSizeCodeZeroBytes = 128;

// Where a sector of a run is looked for.
struct SectorPosition {
  int track, c, h, r, n;
};

// How much of one output of the extraction plan a disk supplies.
struct OutputVerdict {
  std::string name;
  int length = 0;    // bytes of the output file
  int supplied = 0;  // bytes of it that sectors supply; d88cut writes zeros for the rest
  // When supplied < length: the first sector of the run that is missing or
  // short, and how many bytes of it the disk holds (0: it is missing).
  std::optional<SectorPosition> firstMissing;
  int firstMissingBytes = 0;
};

// The sector identifiers of one present track, in file order.
struct TrackSectors {
  int track = 0;
  std::vector<SectorId> sectors;
};

struct DiskReport {
  int index = 0;
  int fileOffset = 0;
  // False when the header could not be read again; nothing below is known.
  bool headerRead = false;
  std::string name;  // the name field's bytes up to the first zero
  int mediaType = 0;
  std::uint32_t sizeField = 0;
  int presentTracks = 0;
  bool systemDisk = false;
  std::vector<OutputVerdict> outputs;  // for a system disk, in the plan's order
  std::vector<TrackSectors> tracks;    // every present track, when sectors are listed
};

// At most this many identifiers are listed for one track: a track's record
// count can't state more.
constexpr int kMaxListedSectors = 0xFFFF;

// Reports every disk of the chain of `image`, which must be open, in order;
// with `listSectors`, also the identifiers of every present track. Sets the
// image's sector range to the extraction plan's and leaves the last disk
// selected.
std::vector<DiskReport> inspectImage(D88Image& image, bool listSectors);

// The media type's name: "2D", "2DD", "2HD", "1D" or "1DD"; empty for any
// other value.
std::string mediaTypeName(int mediaType);

// `bytes` with every byte outside printable ASCII, and the backslash and
// the double quote, written as \xNN, so that the text shows what the bytes
// are and can be quoted.
std::string escapedBytes(const std::string& bytes);

#endif  // INFO_DISK_REPORT_H_
