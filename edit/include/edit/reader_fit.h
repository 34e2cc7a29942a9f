// A copy of an image for one of the readers d88info --compat judges
// (inspect/compat.h): the canonical image, its records then changed where
// that reader would refuse or misread them and a change can help (a status
// or a deleted-data mark it refuses cleared, data cut or padded to its
// size, a duplicate it would drop left out), each change said and whether
// it loses something; and the reader's verdict on what is made.

#ifndef EDIT_READER_FIT_H_
#define EDIT_READER_FIT_H_

#include <string>
#include <vector>

#include "d88/d88_writer.h"
#include "edit/repair.h"
#include "inspect/compat.h"

// The reader that `name` names in any case ("greaseweazle", "MAME"), as
// --compat names it; empty when it names none.
std::string readerNamed(const std::string& name);

// The readers' names, for a message: "MAME, greaseweazle, HxC, FluxEngine, SAMdisk".
std::string readerNames();

struct ReaderFix {
  RepairChange change;
  bool lossy = false;  // something of the image is lost by it
};

// Changes `disks` for `reader`, each change in `*fixes`.
void fitForReader(const std::string& reader, std::vector<d88::DiskToWrite>* disks,
                  std::vector<ReaderFix>* fixes);

// `reader`'s verdict on the D88 file `bytes`, to be named `path`.
ReaderVerdict verdictOn(const std::string& reader, const std::vector<std::uint8_t>& bytes,
                        const std::string& path);

#endif  // EDIT_READER_FIT_H_
