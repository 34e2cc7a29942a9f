// libFuzzer target: takes the input as a D88 image in memory and makes every read
// that d88cut makes on it (the disk chain, each disk's selection, the boot
// sector, the seven runs of the extraction plan) on every disk, recognised or
// not, lists every track's sector identifiers and walks every track alone and
// with the walks that share records, and writes the disks again with the
// writer, whose canonical file must read back as itself. No output file is
// written.
// Each result is checked against the reader's contract.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "contract.h"
#include "d88/d88_image.h"
#include "d88/d88_writer.h"
#include "d88/raw_export.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Cut> plan = extractionPlan();
  // Each read gets a buffer of exactly the size it asks for, so that the
  // address sanitizer sees a byte written past it.
  std::vector<std::uint8_t> buffer;

  d88::D88Image image;
  require(image.openBytes(data, size), "memory opens");
  const int disks = image.diskCount();
  require(disks >= 0 && disks <= d88::D88Image::kMaxDisks, "disk count in 0..64");
  require(disks <= static_cast<int>(size / d88::D88Image::kDiskHeaderSize), "disks fit the file");
  image.setSectorRange(kFirstSector, kLastSector);
  for (int index = 0; index < disks; ++index) {
    if (!image.selectDisk(index)) continue;
    require(std::strlen(image.diskName()) <= d88::D88Image::kNameSize, "name of 16 bytes at most");
    require(image.mediaType() >= 0 && image.mediaType() <= 255, "media type is a byte");

    buffer.assign(kBootSectorBytes, 0);
    isSystemDisk(image, buffer.data());
    for (const Cut& cut : plan) {
      const int total = cut.skip + cut.length;
      buffer.assign(static_cast<std::size_t>(total), 0);
      const int got =
          image.readSectors(cut.track, cut.c, cut.h, cut.r, cut.n, buffer.data(), total);
      require(got >= 0 && got <= total, "a run returns 0..totalBytes");
      require(got == total || got % (128 << cut.n) == 0, "a short run counts whole sectors");
    }
    // The walks that share their records visit what each track's own walk
    // visits.
    std::vector<int> all(d88::D88Image::kTrackCount);
    for (int track = 0; track < d88::D88Image::kTrackCount; ++track) all[track] = track;
    const d88::SharedWalks walks = image.walkTracks(all);
    for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
      const d88::SharedWalks::Walk& walk = walks.walks[track];
      int at = walk.first, visited = 0;
      const d88::TrackEnd end = image.walkTrack(track, [&](const d88::TrackRecord& record) {
        require(visited < walk.length && at >= 0, "no record more than the shared walk's");
        require(walks.records[at].headerOffset == record.headerOffset, "the same record");
        ++visited;
        at = walks.records[at].next;
        return true;
      });
      require(visited == walk.length && end == walk.end, "the same length and end");
    }
    // The disk as a raw sector image of the geometry its tracks take: the
    // image's bytes are the geometry's, and nothing lost means every place
    // held one clean record.
    if (const std::optional<d88::RawGeometry> geometry = d88::rawGeometryOfDisk(image)) {
      require(geometry->bytes() <= d88::kRawImageLimit, "a raw image within the limit");
      const d88::RawExport raw = d88::exportRaw(image, *geometry);
      require(static_cast<std::int64_t>(raw.bytes.size()) == geometry->bytes(),
              "the raw image is the geometry's size");
    }
    constexpr int kIdBytes = 64 * 4;
    for (int track = -1; track <= d88::D88Image::kTrackCount; ++track) {
      buffer.assign(kIdBytes, 0);
      const int listed = image.readSectorIds(track, buffer.data(), kIdBytes);
      require(listed >= 0 && listed <= kIdBytes && listed % 4 == 0, "whole SectorIds that fit");
    }
  }
  // The writer's file of the disks reads back as the same disks: the
  // canonical form is its own. Only for small inputs: tracks whose walks
  // share records repeat them, up to 164 times.
  if (size <= 65536) {
    std::vector<d88::DiskToWrite> read;
    for (int index = 0; index < disks; ++index) {
      d88::DiskToWrite disk;
      if (d88::readDiskToWrite(image, index, &disk)) read.push_back(std::move(disk));
    }
    std::string why;
    const std::optional<std::vector<std::uint8_t>> written = d88::writeD88(read, &why);
    require(written.has_value(), "the disks the reader reads can be written");
    d88::D88Image again;
    require(again.openBytes(written->data(), written->size()), "the written file opens");
    require(again.diskCount() == static_cast<int>(read.size()), "as many disks");
    std::vector<d88::DiskToWrite> reread(read.size());
    for (std::size_t index = 0; index < read.size(); ++index) {
      require(d88::readDiskToWrite(again, static_cast<int>(index), &reread[index]),
              "each written disk reads");
    }
    require(d88::writeD88(reread, &why) == written, "written again, the same bytes");
  }
  require(image.open(nullptr), "closing");
  return 0;
}
