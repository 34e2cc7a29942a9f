// Fuzz target for d88edit repair: for any D88 input that repair takes, the
// file it writes reads back record for record as the disks repair took,
// and its inspection finds nothing left to mend. Raw sector images and
// inputs with no image are refused before repair, as the command refuses
// them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "contract.h"
#include "d88/d88_image.h"
#include "d88/d88_writer.h"
#include "d88/image_file_check.h"
#include "edit/repair.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"

namespace {

// The findings of a disk's structure, which repair mends; the others
// (marks, statuses, identifiers, the media) are the disk's content, kept.
bool structural(FindingCode code) {
  switch (code) {
    case FindingCode::kDiskTruncated:
    case FindingCode::kSizeFieldInvalid:
    case FindingCode::kSizeFieldTooLarge:
    case FindingCode::kSizeFieldShort:
    case FindingCode::kShortHeader:
    case FindingCode::kTrackOutsideDisk:
    case FindingCode::kCountMismatch:
    case FindingCode::kRecordTruncated:
    case FindingCode::kCountSwapped:
    case FindingCode::kUnusedAllOnes:
    case FindingCode::kRawTrackTable:
    case FindingCode::kRpmFlag:
    case FindingCode::kTrailingBytes:
      return true;
    default:
      return false;
  }
}

bool sameRecord(const d88::RecordToWrite& a, const d88::RecordToWrite& b) {
  return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n && a.fm == b.fm &&
         a.deleted == b.deleted && a.status == b.status && a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  d88::D88Image image;
  image.openBytes(data, size);
  const d88::ImageFileCheck check = d88::checkImageFile(image, nullptr);
  if (!check.isImage || check.raw || image.diskCount() == 0) return 0;
  Repair repair;
  repair.keepDisks = true;
  std::string why;
  if (!planRepair(image, &repair, &why)) return 0;
  std::string writerWhy;
  require(d88::writeD88(repair.disks, &writerWhy) == repair.file,
          "the file is the writer's of the disks repair took");

  d88::D88Image output;
  require(output.openBytes(repair.file.data(), repair.file.size()), "the output opens");
  require(output.diskCount() == static_cast<int>(repair.disks.size()),
          "the output holds the disks repair took");
  DiskReport last;
  for (int index = 0; index < output.diskCount(); ++index) {
    d88::DiskToWrite back;
    require(d88::readDiskToWrite(output, index, &back), "each disk of the output reads");
    const d88::DiskToWrite& taken = repair.disks[static_cast<std::size_t>(index)];
    require(back.name == taken.name && back.media == taken.media &&
                back.writeProtected == taken.writeProtected,
            "a disk's header fields are those repair took");
    for (std::size_t t = 0; t < d88::format::kTrackCount; ++t) {
      const std::size_t had = t < taken.tracks.size() ? taken.tracks[t].size() : 0;
      const std::size_t has = t < back.tracks.size() ? back.tracks[t].size() : 0;
      require(had == has, "each track reads back with the records repair took");
      for (std::size_t k = 0; k < had; ++k) {
        require(sameRecord(back.tracks[t][k], taken.tracks[t][k]),
                "each record reads back as repair took it");
      }
    }
    last = inspectDisk(output, index);
    for (const Finding& finding : last.findings) {
      require(!structural(finding.code), "the output's inspection finds nothing to mend");
    }
  }
  for (const Finding& finding : chainFindings(output, &last)) {
    require(!structural(finding.code), "the output's chain has nothing to mend");
  }
  return 0;
}
