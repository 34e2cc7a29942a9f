// floor IMAGE: the least I/O that cutting the system disk can take, to measure
// d88cut against. For each disk of the chain it reads the disk header and the
// byte ranges of the tracks the extraction plan needs, once each, with plain
// system calls, finds the sectors in memory and writes the same seven files,
// each to a new file that takes the earlier file's permission bits, is
// flushed to the device and is renamed over its name.
// It trusts its input: it is a yardstick, not a tool.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk.h"

namespace {

constexpr int kHeaderSize = d88::D88Image::kDiskHeaderSize;
constexpr int kTracks = d88::D88Image::kTrackCount;
constexpr int kSectorHeaderSize = d88::D88Image::kSectorHeaderSize;
constexpr int kSectorsPerTrack = kLastSector;

std::uint32_t fixed32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

struct Disk {
  off_t offset;
  std::uint32_t size;
  std::uint32_t trackOffsets[kTracks];
  std::vector<std::uint8_t> bytes;  // the disk's bytes up to the end of its last needed track
};

// The end of track `t`: where the next present track starts, or the disk's end.
std::uint32_t trackEnd(const Disk& disk, int t) {
  std::uint32_t end = disk.size;
  for (int other = 0; other < kTracks; ++other) {
    const std::uint32_t start = disk.trackOffsets[other];
    if (start > disk.trackOffsets[t] && start < end) end = start;
  }
  return end;
}

void readRange(int fd, Disk& disk, std::uint32_t begin, std::uint32_t end) {
  if (disk.bytes.size() < end) disk.bytes.resize(end);
  if (pread(fd, disk.bytes.data() + begin, end - begin, disk.offset + begin) < 0)
    std::perror("pread");
}

const std::uint8_t* findSector(const Disk& disk, int track, int c, int h, int r) {
  std::uint32_t at = disk.trackOffsets[track];
  for (int i = 0; i < kSectorsPerTrack && at + kSectorHeaderSize <= disk.bytes.size(); ++i) {
    const std::uint8_t* record = disk.bytes.data() + at;
    if (record[0] == c && record[1] == h && record[2] == r) return record + kSectorHeaderSize;
    at += kSectorHeaderSize + (record[14] | record[15] << 8);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  static std::uint8_t buffer[kTransferBufferSize];
  const std::vector<Cut> plan = extractionPlan();
  // Runs of tracks the plan reads, by track index: boot, PROG, DRIVER, MUS.
  const int ranges[][2] = {{0, 0}, {4, 14}, {51, 51}, {61, 63}};

  off_t offset = 0;
  for (int index = 0; index < d88::D88Image::kMaxDisks; ++index) {
    Disk disk{};
    disk.offset = offset;
    std::uint8_t header[kHeaderSize];
    if (pread(fd, header, kHeaderSize, offset) != kHeaderSize) break;
    disk.size = fixed32(header + 28);
    for (int t = 0; t < kTracks; ++t) disk.trackOffsets[t] = fixed32(header + 32 + 4 * t);
    offset += disk.size;
    for (const auto& range : ranges) {
      readRange(fd, disk, disk.trackOffsets[range[0]], trackEnd(disk, range[1]));
    }
    const std::uint8_t* boot = findSector(disk, 0, 0, 0, 1);
    if (boot == nullptr || std::memcmp(boot + 1, systemDiskLabel, kSystemDiskLabelSize) != 0) {
      continue;
    }
    std::printf("recognised\n");
    for (const Cut& cut : plan) {
      int track = cut.track, c = cut.c, h = cut.h, r = cut.r;
      for (int done = 0; done < cut.length; done += 256) {
        const std::uint8_t* data = findSector(disk, track, c, h, r);
        std::memcpy(buffer + done, data, 256);
        if (r == kSectorsPerTrack) {
          ++track;
          h ^= 1;
          if (h == 0) ++c;
          r = 1;
        } else {
          ++r;
        }
      }
      std::printf("cutting ... %s\n", cut.name.c_str());
      // Replaced whole, as d88cut does: a new file, its data flushed to the
      // device, then a rename over the name.
      const std::string temporary = "." + cut.name + ".floor0";
      const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      // The earlier file's permission bits pass to the new one, as in d88cut.
      struct stat earlier;
      if (lstat(cut.name.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode) &&
          fchmod(out, earlier.st_mode & 0777) != 0) {
        return 1;
      }
      if (write(out, buffer, static_cast<std::size_t>(cut.length)) != cut.length) return 1;
      if (fsync(out) != 0 || close(out) != 0) return 1;
      if (std::rename(temporary.c_str(), cut.name.c_str()) != 0) return 1;
    }
  }
  close(fd);
  return 0;
}
