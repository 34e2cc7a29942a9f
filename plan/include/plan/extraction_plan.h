// What d88cut cuts out of the game's system disk: seven fixed runs of
// 256-byte sectors, each written to its own file.

#ifndef PLAN_EXTRACTION_PLAN_H_
#define PLAN_EXTRACTION_PLAN_H_

#include <string>
#include <vector>

// The bytes of the buffer that every run is read into; the largest run, PROG,
// takes 45,056 of them.
constexpr int kTransferBufferSize = 0x50000;

// One music block: where its run starts and how long it is. A track index
// counts both sides of a cylinder: cylinder = track / 2, head = track % 2.
struct MusEntry {
  int track;
  int firstSector;  // R of the run's first sector; 0 ends the table
  int length;       // bytes
};

// The music blocks, cut into MUS00 to MUS04, and a closing entry.
extern const MusEntry musTable[6];

// One cut: the run of sectors from (track, c, h, r) with size code n, of
// which `length` bytes from offset `skip` go to the file `name`.
struct Cut {
  std::string name;
  int track, c, h, r, n;
  int skip, length;
};

// The sector numbers R of a track's first and last sector on the system
// disk, the range that a run steps through before moving to the next track.
constexpr int kFirstSector = 1;
constexpr int kLastSector = 16;

// The seven cuts in the order they are made: PROG, DRIVER, MUS00..MUS04.
// Every run fits in kTransferBufferSize bytes and expects a track's sectors to
// be numbered kFirstSector..kLastSector.
std::vector<Cut> extractionPlan();

#endif  // PLAN_EXTRACTION_PLAN_H_
