// d88cut's walk over the disks of the image open in diskImage: each disk in
// chain order, recognised by its boot sector and cut when it is the system
// disk.

#ifndef TOOL_DISK_WALK_H_
#define TOOL_DISK_WALK_H_

struct WalkOutcome {
  bool anyRecognised = false;  // some disk was the system disk
  bool allCut = true;          // every output of every system disk was cut completely
};

// Looks at every disk of diskImage and cuts each system disk, adding to
// `*outcome`. Before each recognition line it prints `heading` on a line of
// its own, when one is given.
void cutSystemDisks(const char* heading, WalkOutcome* outcome);

#endif  // TOOL_DISK_WALK_H_
