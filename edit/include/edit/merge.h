// d88edit merge: the best disk from several dumps of it. Disk i of the
// output is made of disk i of each dump that has one; each of its tracks
// holds every record any dump's track holds (records told apart by their
// identifier C, H, R, N and, among records of one identifier on a track,
// by which of them they are), in the order of the dump whose track holds
// the most of them, the others' after. For each record the copy taken is
// one read cleanly (status 0) over one with an error status, and among
// clean copies the one most dumps agree on (data and deleted mark), the
// first dump's of those tied; clean copies that disagree are a conflict,
// and a record no dump holds clean is said too.

#ifndef EDIT_MERGE_H_
#define EDIT_MERGE_H_

#include <string>
#include <vector>

#include "d88/d88_writer.h"

// A record whose copy was a choice.
struct MergeNote {
  enum class Kind {
    kConflict,  // clean copies disagree: the most agreed on was taken
    kNoClean,   // no dump holds it clean: the first dump's copy was taken
  };
  Kind kind = Kind::kConflict;
  int track = 0;
  int c = 0, h = 0, r = 0, n = 0;
  int occurrence = 0;
  int taken = 0;   // the dump whose copy was taken (its index among the dumps)
  int agreed = 0;  // kConflict: the clean copies like the one taken
  int clean = 0;   // kConflict: the clean copies
  int status = 0;  // kNoClean: the taken copy's status
};

struct MergedTrack {
  int track = 0;
  // For each record of the track, in its order, the dump its copy is from.
  std::vector<int> sources;
};

struct MergedDisk {
  d88::DiskToWrite disk;
  std::vector<MergedTrack> tracks;  // the tracks that hold records, in index order
  std::vector<MergeNote> notes;
};

// Merges `dumps`, the same disk as each dump holds it (absent where a dump
// has no such disk: null), into one; its header is the first dump's.
MergedDisk mergeDisk(const std::vector<const d88::DiskToWrite*>& dumps);

#endif  // EDIT_MERGE_H_
