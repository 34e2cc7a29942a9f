// d88edit repair: each disk of a D88 image in the canonical layout, its
// records as d88info reads them, and every change on the way said. Sector
// identifiers, data, statuses and deleted marks are kept; what changes is
// the layout around them: size fields, the header's form and reserved
// bytes, the track table, each record's count, density byte, reserved bytes
// and data length, and bytes that lie on no track. A record count stored
// with its two bytes swapped (0x1000 for 16) is read as its writer meant
// it, as d88info reads it, so that the walk of such a track ends where its
// records do.

#ifndef EDIT_REPAIR_H_
#define EDIT_REPAIR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/d88_writer.h"

// One change that repair makes.
struct RepairChange {
  int disk = -1;     // -1: the file as a whole
  int track = -1;    // -1: the disk as a whole
  std::string code;  // "size-field", "count", ...: the kind of change, for JSON
  std::string message;
};

struct Repair {
  bool keepDisks = false;  // set by the caller: keep `disks` too
  // Set by a caller that takes each disk's bytes in the canonical layout as
  // it is made, in order (the bytes are then not kept in `file`); false
  // stops the repair.
  std::function<bool(const std::vector<std::uint8_t>& disk)> emit;
  std::vector<std::uint8_t> stored;     // the disk being repaired as the file holds it
  std::vector<std::uint8_t> file;       // the disks written in the canonical layout
  std::vector<d88::DiskToWrite> disks;  // what `file` holds, when kept
  std::vector<RepairChange> changes;
};

// Reads every disk of the D88 file open in `image` for repair, with the
// changes that writing them canonically makes, all but the one that only
// the whole output tells (see finishRepair()). False, with `*why`, when a
// disk's header can't be read.
bool planRepair(d88::D88Image& image, Repair* repair, std::string* why);

// The D88 file that `image` holds repaired, handed to `emit` a disk at a
// time, so that its memory is one disk's whatever the file's size, and
// `*changes` each change. With no change the bytes are the input's; when
// the canonical layout changes bytes no other change names, a change says
// the disks were laid out anew. False, with `*why`, when a disk can't be
// read or written, or `emit` returned false.
bool repairImage(d88::D88Image& image,
                 const std::function<bool(const std::vector<std::uint8_t>& disk)>& emit,
                 std::vector<RepairChange>* changes, std::string* why);

// The same with the whole file in `*output`, for the page.
bool repairFile(d88::D88Image& image, std::vector<std::uint8_t>* output,
                std::vector<RepairChange>* changes, std::string* why);

// `changes` as the JSON of `d88edit repair --json` and of the page: an
// array of {"disk", "track" (null for the file's or the disk's own),
// "change", "message"}, on one line.
std::string changesJson(const std::vector<RepairChange>& changes);

#endif  // EDIT_REPAIR_H_
