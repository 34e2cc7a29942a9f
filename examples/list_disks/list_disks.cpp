// list_disks: an example program built against the installed D88 reader
// (d88::reader). It lists the disks of a D88 image file and, for each disk,
// its present tracks with the records the file holds on them.
//
//   list_disks FILE
//
// Exit status 0 when FILE was read, 1 when it couldn't be opened, 2 on a
// wrong command line.

#include <cstdint>
#include <cstdio>

#include "d88/d88_image.h"

namespace {

// Writes a disk name with its bytes outside printable ASCII as \xNN, so that
// no byte of the file reaches the terminal as a control.
void printName(const char* name) {
  for (const char* p = name; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      std::putchar(byte);
    } else {
      std::printf("\\x%02X", byte);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: list_disks FILE\n");
    return 2;
  }
  d88::D88Image image;
  if (!image.open(argv[1])) {
    std::fprintf(stderr, "list_disks: %s: %s\n", argv[1],
                 d88::openErrorText(image.openError()).c_str());
    return 1;
  }
  std::printf("%s: %d disk(s)\n", argv[1], image.diskCount());
  for (int disk = 0; disk < image.diskCount(); ++disk) {
    if (!image.selectDisk(disk)) {
      std::printf("disk %d: header cut short\n", disk);
      continue;
    }
    std::printf("disk %d: \"", disk);
    printName(image.diskName());
    std::printf("\", media 0x%02X, at offset %d, %u bytes\n", image.mediaType(),
                image.diskFileOffset(disk), static_cast<unsigned>(image.diskSizeField()));
    for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
      int records = 0;
      long bytes = 0;
      int c = 0, h = 0;
      const d88::TrackEnd end = image.walkTrack(track, [&](const d88::TrackRecord& record) {
        if (records == 0) {
          c = record.c;
          h = record.h;
        }
        ++records;
        bytes += record.dataPresent;
        return true;
      });
      if (end == d88::TrackEnd::kAbsent) continue;
      if (records == 0) {
        std::printf("  track %3d: unformatted\n", track);
      } else {
        std::printf("  track %3d: C %d H %d, %d sector(s), %ld bytes\n", track, c, h, records,
                    bytes);
      }
    }
  }
  return 0;
}
