// Fuzz target for the comparison of dumps (d88info --compare, --near) and
// their merge (d88edit merge). The input is read as a D88 file A, and as B,
// the same bytes with the byte at an offset its first bytes choose changed.
// Whatever they hold: A compared with itself is the same record for record
// and every disk pairs; A's records differ from themselves in none; a merge
// of A's disk with itself is that disk; and A compared with B pairs at most
// as many disks as either has, each pair's kinds said only where its tracks
// or header differ.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "contract.h"
#include "d88/d88_image.h"
#include "d88/d88_writer.h"
#include "edit/merge.h"
#include "inspect/compare.h"

namespace {

bool sameRecords(const std::vector<d88::RecordToWrite>& a,
                 const std::vector<d88::RecordToWrite>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].c != b[i].c || a[i].h != b[i].h || a[i].r != b[i].r || a[i].n != b[i].n ||
        a[i].status != b[i].status || a[i].deleted != b[i].deleted || a[i].data != b[i].data) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  d88::D88Image a, b;
  if (!a.openBytes(data, size) || a.diskCount() == 0) return 0;
  std::vector<std::uint8_t> changed(data, data + size);
  if (size >= 2) changed[(std::size_t{data[0]} << 8 | data[1]) % size] ^= 0x5A;
  if (!b.openBytes(changed.data(), changed.size())) return 0;

  const Comparison self = compareImages(a, a);
  require(self.sameRecords(), "an image is the same as itself");
  for (const DiskPair& pair : self.pairs) {
    require(pair.kinds().empty() && pair.header.empty(), "no kind of difference with itself");
  }

  const Comparison other = compareImages(a, b);
  require(other.pairs.size() <= static_cast<std::size_t>(std::min(a.diskCount(), b.diskCount())),
          "no more pairs than disks");
  for (const DiskPair& pair : other.pairs) {
    require(pair.kinds().empty() == (pair.header.empty() && pair.tracks.empty()),
            "kinds said where something differs");
  }

  bool tooMany = false;
  const std::vector<RecordHash> hashes = recordHashes(a, std::size_t{1} << 16, &tooMany);
  require(differingRecords(hashes, hashes, 8).empty(), "records differ from themselves in none");

  d88::DiskToWrite disk;
  if (!d88::readDiskToWrite(a, 0, &disk)) return 0;
  const MergedDisk merged = mergeDisk({&disk, &disk});
  for (const MergeNote& note : merged.notes) {
    require(note.kind == MergeNote::Kind::kNoClean, "a disk merged with itself has no conflict");
  }
  for (std::size_t t = 0; t < disk.tracks.size(); ++t) {
    require(t < merged.disk.tracks.size() && sameRecords(disk.tracks[t], merged.disk.tracks[t]),
            "a disk merged with itself is that disk");
  }
  return 0;
}
