/*
 * Turns disks held in memory into the bytes of a D88 file, and reads a disk of an open image back
 * into the same in-memory form. Both writing functions go through appendDisk, which grows one
 * shared byte vector: disk header first, then the records track by track, with the track offsets
 * and the disk size filled in as they become known. readDiskToWrite fills a DiskToWrite that can
 * be handed to either of them.
 */
#include "d88/d88_writer.h"

#include <algorithm>

#include "d88/coding.h"

namespace d88 {

namespace {

constexpr std::size_t kMostDisks = 64;
constexpr std::size_t kMostField = 0xFFFF;  // a record count or data length: 16 bits
constexpr std::uint64_t kMostDiskBytes = 0xFFFFFFFFu;

// Appends `disk` to `file`; false, with `*why`, when it can't be written
// (the file then holds a part of it).
bool appendDisk(const DiskToWrite& disk, std::size_t index, std::vector<std::uint8_t>* file,
                std::string* why) {
  const std::string which = "disk " + std::to_string(index);
  if (disk.tracks.size() > format::kTrackCount) {
    *why = which + " has " + std::to_string(disk.tracks.size()) + " tracks, more than 164";
    return false;
  }
  // Positions are kept as indexes, not pointers, because each later resize or insert may move the
  // vector's storage.
  const std::size_t start = file->size();
  file->resize(start + format::kDiskHeaderSize, 0);
  std::copy(disk.name.begin(), disk.name.end(), file->begin() + start + format::kNameOffset);
  // The name field ends in a zero whatever the name.
  (*file)[start + format::kNameFieldSize - 1] = 0;
  (*file)[start + format::kWriteProtectOffset] = disk.writeProtected ? 0x10 : 0x00;
  (*file)[start + format::kMediaOffset] = disk.media;
  for (std::size_t track = 0; track < disk.tracks.size(); ++track) {
    const std::vector<RecordToWrite>& records = disk.tracks[track];
    // The track's table entry keeps the zero from the resize above, so an empty track takes no
    // space beyond the header.
    if (records.empty()) continue;
    if (records.size() > kMostField) {
      *why = which + " track " + std::to_string(track) + " has " + std::to_string(records.size()) +
             " records, more than 65535";
      return false;
    }
    // Offsets count from this disk's header, not from the start of the file: the first track with
    // records gets kDiskHeaderSize even when other disks come before it.
    encodeFixed32(file->data() + start + format::kTrackTableOffset + 4 * track,
                  static_cast<std::uint32_t>(file->size() - start));
    for (const RecordToWrite& record : records) {
      if (record.data.size() > kMostField) {
        *why = which + " track " + std::to_string(track) + " has a record of " +
               std::to_string(record.data.size()) + " bytes, more than 65535";
        return false;
      }
      // The size field is 32 bits: a disk that would outgrow it is refused
      // before it is built.
      if (file->size() - start + format::kSectorHeaderSize + record.data.size() > kMostDiskBytes) {
        *why = which + " takes 4 GiB or more";
        return false;
      }
      const std::size_t at = file->size();
      file->resize(at + format::kSectorHeaderSize, 0);
      std::vector<std::uint8_t>& bytes = *file;
      bytes[at + format::kIdOffset] = record.c;
      bytes[at + format::kIdOffset + 1] = record.h;
      bytes[at + format::kIdOffset + 2] = record.r;
      bytes[at + format::kIdOffset + 3] = record.n;
      // Every record of a track repeats the track's record count; d88Evidence counts a track as
      // unsound when the counts differ.
      encodeFixed16(bytes.data() + at + format::kCountOffset,
                    static_cast<std::uint32_t>(records.size()));
      bytes[at + format::kDensityOffset] = record.fm ? format::kFmDensity : 0x00;
      bytes[at + format::kDeletedOffset] = record.deleted;
      bytes[at + format::kStatusOffset] = record.status;
      encodeFixed16(bytes.data() + at + format::kDataLengthOffset,
                    static_cast<std::uint32_t>(record.data.size()));
      bytes.insert(bytes.end(), record.data.begin(), record.data.end());
    }
  }
  // The size is known only now, after the last record, and it includes the header.
  encodeFixed32(file->data() + start + format::kDiskSizeOffset,
                static_cast<std::uint32_t>(file->size() - start));
  return true;
}

}  // namespace

// On failure the file is cut back to its former length, so disks appended earlier survive and the
// caller can go on with another.
bool appendD88Disk(const DiskToWrite& disk, std::size_t index, std::vector<std::uint8_t>* file,
                   std::string* why) {
  const std::size_t before = file->size();
  if (appendDisk(disk, index, file, why)) return true;
  file->resize(before);
  return false;
}

std::optional<std::vector<std::uint8_t>> writeD88(const std::vector<DiskToWrite>& disks,
                                                  std::string* why) {
  if (disks.size() > kMostDisks) {
    *why = std::to_string(disks.size()) + " disks, more than 64";
    return std::nullopt;
  }
  std::vector<std::uint8_t> file;
  for (std::size_t index = 0; index < disks.size(); ++index) {
    // No cutting back is needed here, since the partly built file is dropped.
    if (!appendDisk(disks[index], index, &file, why)) return std::nullopt;
  }
  return file;
}

// Returns false, leaving *disk as it was, when the image can't select the disk.
bool readDiskToWrite(D88Image& image, int index, DiskToWrite* disk) {
  if (!image.selectDisk(index)) return false;
  *disk = DiskToWrite{};
  const std::uint8_t* header = image.diskHeader();
  std::copy(header + format::kNameOffset, header + format::kNameOffset + format::kNameFieldSize,
            disk->name.begin());
  disk->name.back() = 0;
  disk->writeProtected = header[format::kWriteProtectOffset] != 0;
  disk->media = header[format::kMediaOffset];
  int lastPresent = -1;
  for (int track = 0; track < format::kTrackCount; ++track) {
    if (image.trackPresent(track)) lastPresent = track;
  }
  // Tracks after the last present one are dropped, while gaps before it stay as empty entries:
  // with tracks 0 and 3 present there are four, 1 and 2 empty. With none present, -1 + 1 gives no
  // tracks.
  disk->tracks.resize(static_cast<std::size_t>(lastPresent + 1));
  for (int track = 0; track <= lastPresent; ++track) {
    if (!image.trackPresent(track)) continue;
    std::vector<TrackRecord> found;
    image.walkTrack(track, [&found](const TrackRecord& record) {
      found.push_back(record);
      return true;
    });
    std::vector<RecordToWrite>& records = disk->tracks[static_cast<std::size_t>(track)];
    for (const TrackRecord& each : found) {
      RecordToWrite record;
      record.c = static_cast<std::uint8_t>(each.c);
      record.h = static_cast<std::uint8_t>(each.h);
      record.r = static_cast<std::uint8_t>(each.r);
      record.n = static_cast<std::uint8_t>(each.n);
      // Any density other than FM becomes false, which appendDisk writes as 0x00.
      record.fm = each.density == format::kFmDensity;
      record.deleted = static_cast<std::uint8_t>(each.deleted);
      record.status = static_cast<std::uint8_t>(each.status);
      record.data.resize(static_cast<std::size_t>(each.dataPresent));
      const int got = image.readFileBytes(each.headerOffset + format::kSectorHeaderSize,
                                          record.data.data(), each.dataPresent);
      // A short read keeps just the bytes that arrived, and a negative result keeps none.
      // appendDisk takes the length field from this size, so the written length always matches the
      // data that follows.
      record.data.resize(static_cast<std::size_t>(std::max(got, 0)));
      records.push_back(std::move(record));
    }
  }
  return true;
}

}  // namespace d88
