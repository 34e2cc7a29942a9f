// Who will read an image as d88info reads it: for each of the D88 readers
// that other programs are built on (MAME's, greaseweazle's, the HxC floppy
// emulator's, FluxEngine's and SAMdisk's), whether it accepts the image, and
// where it doesn't, the first reason of the gravest kind, with its disk and
// track. Each reader's rules are those its public source states;
// docs/COMPAT.md names the file and the version each rule comes from.

#ifndef INSPECT_COMPAT_H_
#define INSPECT_COMPAT_H_

#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "inspect/disk_report.h"

// The readers judged, in the order their verdicts come.
inline constexpr const char* kReaderNames[] = {"MAME", "greaseweazle", "HxC", "FluxEngine",
                                               "SAMdisk"};

// What a reader makes of an image, the gravest last.
enum class Acceptance {
  kAccepts,    // reads it as d88info does, as far as its source shows
  kMisreads,   // reads it, but some of it as other than it is
  kReadsPart,  // reads it, leaving part of it out
  kRefuses,    // stops with an error, or doesn't take it for a D88 image
};

// "accepts", "misreads", "reads part of", "refuses", before "it".
const char* acceptanceWords(Acceptance acceptance);
// "accepts", "misreads", "reads-part", "refuses", for JSON.
const char* acceptanceCode(Acceptance acceptance);

struct ReaderVerdict {
  std::string reader;  // "MAME", "greaseweazle", "HxC", "FluxEngine", "SAMdisk"
  Acceptance acceptance = Acceptance::kAccepts;
  std::string reason;  // empty when it accepts
  int disk = -1;       // where the reason lies: -1 for the file as a whole
  int track = -1;      // -1 for the disk as a whole
};

// The readers' verdicts on one image, tallied a disk at a time as the
// listing inspects them.
class CompatTally {
 public:
  // For the image at `imagePath` (two readers go by its extension).
  explicit CompatTally(const std::string& imagePath);

  // Adds disk `disk.index`, selected in `image`, which `disk` reports.
  void addDisk(d88::D88Image& image, const DiskReport& disk);

  // The verdicts, in the readers' order, once every disk is added; `image`
  // is the chain.
  std::vector<ReaderVerdict> finish(const d88::D88Image& image, int disks);

 private:
  void say(std::size_t reader, Acceptance acceptance, int disk, int track, std::string reason);
  std::string extension;
  std::vector<ReaderVerdict> verdicts;
  int firstSizeField = -1;  // disk 0's size field
  std::int64_t chainEnd = 0;
};

#endif  // INSPECT_COMPAT_H_
