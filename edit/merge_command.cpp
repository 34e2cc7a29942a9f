// d88edit merge: the best image of several dumps (merge.h), a line per
// track of where each record came from.
#include "edit_command.h"

namespace d88edit {

// "R 1-4, 6, 9-16": the R of records, runs of consecutive ones joined.
std::string recordsText(const std::vector<int>& rs) {
  std::string text;
  for (std::size_t i = 0; i < rs.size();) {
    // One past the run that starts at i. Runs follow the order given, which isn't sorted here: 1,
    // 2, 3, 5 gives "R 1-3, 5", but 3, 2, 1 gives "R 3, 2, 1".
    std::size_t end = i + 1;
    while (end < rs.size() && rs[end] == rs[end - 1] + 1) ++end;
    text += (text.empty() ? "R " : ", ") + std::to_string(rs[i]) +
            (end - i > 1 ? "-" + std::to_string(rs[end - 1]) : "");
    i = end;
  }
  return text;
}

// Disks are matched across the dumps by their index. All the reading and merging is done in memory
// before writeOutput is called, so a dump that can't be read ends the command with no output
// begun. The report is held back in the same way until the write has succeeded.
int merge(const Request& request) {
  std::vector<InputImage> images(request.images.size());
  std::vector<std::vector<d88::DiskToWrite>> dumps(request.images.size());
  std::size_t disks = 0;
  for (std::size_t d = 0; d < images.size(); ++d) {
    if (!images[d].open(request.images[d])) return kExitFailure;
    for (int index = 0; index < images[d].diskCount(); ++index) {
      std::vector<std::uint8_t> stored;
      if (!images[d].readDisk(index, &dumps[d].emplace_back(), &stored)) return kExitFailure;
    }
    // The output has as many disks as the fullest dump: dumps of 2, 1 and 2 disks give 2.
    disks = std::max(disks, dumps[d].size());
  }
  if (disks > kMostDisks) {
    error("the dumps hold more than the 64 disks a D88 file may chain");
    return kExitFailure;
  }
  const std::string out = escapedPath(request.output);
  std::vector<d88::DiskToWrite> merged;
  std::string lines;
  int conflicts = 0, unclean = 0;
  for (std::size_t index = 0; index < disks; ++index) {
    std::vector<const d88::DiskToWrite*> copies;
    for (const std::vector<d88::DiskToWrite>& dump : dumps) {
      // A dump with too few disks still takes its place, as null, so that the dump numbers
      // mergeDisk returns also index request.images. The pointers hold because dumps no longer
      // grows at this point.
      copies.push_back(index < dump.size() ? &dump[index] : nullptr);
    }
    MergedDisk disk = mergeDisk(copies);
    const std::string where = out + " disk " + std::to_string(index);
    for (const MergedTrack& track : disk.tracks) {
      std::string sources;
      // Going by dump first groups the line by file: if R 1, 2 and 4 come from dump 0 and R 3 from
      // dump 1, it reads "R 1-2, 4 from" the first, then "R 3 from" the second.
      for (std::size_t d = 0; d < dumps.size(); ++d) {
        std::vector<int> rs;
        const std::vector<d88::RecordToWrite>& records =
            disk.disk.tracks[static_cast<std::size_t>(track.track)];
        for (std::size_t i = 0; i < track.sources.size(); ++i) {
          if (track.sources[i] == static_cast<int>(d)) rs.push_back(records[i].r);
        }
        if (!rs.empty()) {
          sources += (sources.empty() ? "" : "; ") + recordsText(rs) + " from " +
                     escapedPath(request.images[d]);
        }
      }
      lines += where + " track " + std::to_string(track.track) + ": " + sources + "\n";
    }
    for (const MergeNote& note : disk.notes) {
      const std::string record = where + " track " + std::to_string(note.track) + ", C " +
                                 std::to_string(note.c) + " H " + std::to_string(note.h) + " R " +
                                 std::to_string(note.r) + " N " + std::to_string(note.n);
      const std::string taken = escapedPath(request.images[static_cast<std::size_t>(note.taken)]);
      if (note.kind == MergeNote::Kind::kConflict) {
        ++conflicts;
        lines += record + ": the clean copies differ; " + taken + "'s taken, as " +
                 std::to_string(note.agreed) + " of the " + std::to_string(note.clean) +
                 " clean copies are\n";
      } else {
        ++unclean;
        lines += record + ": no dump holds it clean; " + taken + "'s taken (status " +
                 hexByte(note.status) + ")\n";
      }
    }
    // Moved out last, as the track loop above still reads the disk's records.
    merged.push_back(std::move(disk.disk));
  }
  std::string why;
  const std::optional<std::vector<std::uint8_t>> file = d88::writeD88(merged, &why);
  if (!file) {
    error(why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, *file, request.images, request.force)) return kExitFailure;
  // Conflicts and records without a clean copy are counted and reported but don't make the command
  // fail: it still returns 0.
  say(stdout, lines + out + ": " + std::to_string(disks) + (disks == 1 ? " disk" : " disks") +
                  " from " + std::to_string(dumps.size()) + " dumps; " + std::to_string(conflicts) +
                  (conflicts == 1 ? " conflict" : " conflicts") + ", " + std::to_string(unclean) +
                  (unclean == 1 ? " record" : " records") + " no dump holds clean\n");
  return 0;
}

}  // namespace d88edit
