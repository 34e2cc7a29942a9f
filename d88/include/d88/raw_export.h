// A D88 disk as a raw sector image: its sectors one after another, track by
// track (track index cylinder x heads + head, as raw_image.h reads them),
// each track's records R 1..S of one size, and nothing else. What a raw
// image can't keep of the disk is named, track by track, so that a caller
// can refuse a conversion that loses something or say what it lost.

#ifndef D88_RAW_EXPORT_H_
#define D88_RAW_EXPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/raw_image.h"

namespace d88 {

struct RawExport {
  std::vector<std::uint8_t> bytes;  // geometry.bytes() of them
  // What the raw image doesn't hold, in track order, a sentence each:
  // "track 3: 1 record with the deleted-data mark". Empty when the raw
  // image holds the disk whole.
  std::vector<std::string> losses;
};

// The geometry of the disk selected in `image` as its tracks lay it out:
// the sectors per track and their size that most of its formatted tracks
// have as records R 1..S of one size code, one head for the media bytes of
// one-sided disks (1D, 1DD) and two for the others, and cylinders up to the
// last track of that shape (a filler track some writers add after the last
// is past it). None when no track has that shape, or when a raw image of it
// would be larger than kRawImageLimit.
std::optional<RawGeometry> rawGeometryOfDisk(D88Image& image);

// The disk selected in `image` as a raw image of `geometry`: each place's
// sector as the sector search finds it (d88cut's reads), zeros where it
// finds none or where a sector is short. The losses named: records missing
// (their place written as zeros), short (the rest zeros), with the
// deleted-data mark, with a read-error status, in FM (a raw image keeps no
// density), with no place in the geometry (another size, another cylinder
// or head, an R past S, a second record of one place), and formatted tracks
// past the geometry.
RawExport exportRaw(D88Image& image, const RawGeometry& geometry);

}  // namespace d88

#endif  // D88_RAW_EXPORT_H_
