/*
 * Changes disks that are about to be written so that one named reader takes them, and judges
 * written bytes for that reader. readerNamed turns a typed name into the table's spelling, needsOf
 * maps that spelling to a set of flags, and fitForReader edits the records in place by those
 * flags, logging a fix for each change. verdictOn works on a finished image, so it sees the result
 * of those edits once the disks have been serialised.
 */
#include "edit/reader_fit.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>

#include "d88/format.h"
#include "inspect/disk_report.h"

namespace {

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string idOf(const d88::RecordToWrite& record) {
  return "C " + std::to_string(record.c) + " H " + std::to_string(record.h) + " R " +
         std::to_string(record.r) + " N " + std::to_string(record.n);
}

// What one reader minds of a record, and can be changed for it.
struct Needs {
  bool anyStatus = false;    // it refuses or misreads any non-zero status
  bool statusButB0 = false;  // it misreads a status other than 0xB0
  bool errorData = false;    // it misreads data after a status of 0xA0 or 0xF0
  bool deleted = false;      // it refuses or misreads the deleted-data mark
  bool exactLength = false;  // it wants data of 128 << N bytes exactly
  bool noShortData = false;  // it misreads data shorter than 128 << N
  bool noLongData = false;   // it refuses data longer than 128 << N
  bool uniqueIds = false;    // it keeps one record of each identifier
};

// The match is exact, case included, so the name should come from readerNamed. For a name not
// listed here all flags stay false and fitForReader changes nothing.
Needs needsOf(const std::string& reader) {
  Needs needs;
  if (reader == "MAME") needs.statusButB0 = true;
  if (reader == "greaseweazle" || reader == "FluxEngine" || reader == "HxC") {
    needs.anyStatus = needs.deleted = true;
  }
  if (reader == "greaseweazle" || reader == "HxC") needs.exactLength = true;
  if (reader == "FluxEngine") needs.noShortData = needs.uniqueIds = true;
  if (reader == "SAMdisk") needs.errorData = needs.noLongData = true;
  return needs;
}

}  // namespace

// Case is ignored, but the answer is the table's own spelling; an unknown name gives an empty
// string.
std::string readerNamed(const std::string& name) {
  for (const char* reader : kReaderNames) {
    if (lower(reader) == lower(name)) return reader;
  }
  return "";
}

std::string readerNames() {
  std::string names;
  for (const char* reader : kReaderNames)
    names += (names.empty() ? "" : ", ") + std::string(reader);
  return names;
}

void fitForReader(const std::string& reader, std::vector<d88::DiskToWrite>* disks,
                  std::vector<ReaderFix>* fixes) {
  const Needs needs = needsOf(reader);
  for (std::size_t d = 0; d < disks->size(); ++d) {
    std::vector<std::vector<d88::RecordToWrite>>& tracks = (*disks)[d].tracks;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      // Called before the record is altered, since the messages quote the old status, mark or
      // length.
      const auto fix = [&](const std::string& code, const std::string& message) {
        fixes->push_back(
            {{static_cast<int>(d), static_cast<int>(t), code, message + " (lossy)"}, true});
      };
      std::vector<d88::RecordToWrite>& records = tracks[t];
      // Duplicates go first, so that no further fix is logged for a record that isn't written
      // anyway.
      if (needs.uniqueIds) {
        // The last record of each identifier stays, as the reader keeps it.
        std::set<std::tuple<int, int, int, int>> seen;
        std::vector<d88::RecordToWrite> kept;
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
          if (seen.insert({it->c, it->h, it->r, it->n}).second) {
            // Inserting at the front undoes the backward walk: of R 1, 2, 1 with equal C, H and N
            // the later 1 stays, and the order is 2, 1.
            kept.insert(kept.begin(), *it);
          } else {
            fix("duplicate-dropped", "an earlier record " + idOf(*it) + " left out");
          }
        }
        records = std::move(kept);
      }
      for (d88::RecordToWrite& record : records) {
        // N 2 gives 512 bytes and N 8 gives 32768. A larger N gives 0, with which neither cut nor
        // padded can be true, so the data keeps its length.
        const std::size_t size = record.n <= 8 ? std::size_t{128} << record.n : 0;
        // Under statusButB0 a status of 0xB0 stays while 0xA0 becomes 0; under anyStatus both
        // become 0.
        if (record.status != 0 &&
            (needs.anyStatus || (needs.statusButB0 && record.status != 0xB0))) {
          fix("status-cleared", "status " + d88::format::hexByte(record.status) + " on " +
                                    idOf(record) + " written as 0x00, read cleanly");
          record.status = 0;
        }
        if (needs.errorData && (record.status == 0xA0 || record.status == 0xF0) &&
            !record.data.empty()) {
          fix("data-dropped", std::to_string(record.data.size()) + " bytes of data of " +
                                  idOf(record) + " (status " + d88::format::hexByte(record.status) +
                                  ") left out");
          // It stays empty: the reader with errorData has neither exactLength nor noShortData, so
          // the length step below doesn't pad it again.
          record.data.clear();
        }
        if (needs.deleted && record.deleted != 0) {
          fix("deleted-cleared", "the deleted-data mark of " + idOf(record) + " cleared");
          record.deleted = 0;
        }
        const bool cut =
            record.data.size() > size && (needs.exactLength || needs.noLongData) && size > 0;
        // For N 1, which wants 256 bytes, 200 are padded under exactLength or noShortData, and 300
        // are cut under exactLength or noLongData.
        const bool padded = record.data.size() < size && (needs.exactLength || needs.noShortData);
        if (cut || padded) {
          fix(cut ? "data-cut" : "data-padded",
              idOf(record) + "'s " + std::to_string(record.data.size()) + " bytes of data " +
                  (cut ? "cut" : "padded with zeros") + " to " + std::to_string(size));
          record.data.resize(size, 0);
        }
      }
    }
  }
}

// The bytes are inspected afresh, every disk added to one tally, and the verdict of the one reader
// picked out. If the tally has none under that exact name, a default-constructed verdict comes
// back.
ReaderVerdict verdictOn(const std::string& reader, const std::vector<std::uint8_t>& bytes,
                        const std::string& path) {
  d88::D88Image image;
  image.openBytes(bytes.data(), bytes.size());
  CompatTally tally(path);
  InspectScratch scratch;
  for (int index = 0; index < image.diskCount(); ++index) {
    tally.addDisk(image, inspectDisk(image, index, scratch, Fingerprints::kNone));
  }
  for (const ReaderVerdict& verdict : tally.finish(image, image.diskCount())) {
    if (verdict.reader == reader) return verdict;
  }
  return {};
}
