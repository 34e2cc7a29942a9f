// d88edit repair: the canonical image (repair.h), a line or JSON entry
// per change; with --for READER, the copy that reader accepts
// (reader_fit.h).

#include "edit_command.h"

namespace d88edit {

// The words of `change`'s line: "OUT disk 0 track 5: " and its message.
std::string changeLine(const std::string& out, const RepairChange& change) {
  std::string line = out;
  if (change.disk >= 0) line += " disk " + std::to_string(change.disk);
  if (change.track >= 0) line += " track " + std::to_string(change.track);
  return line + ": " + change.message;
}

namespace {

// Says `changes` as repair does: a line each and `ending` last, or one
// JSON document.
void sayChanges(const Request& request, const std::vector<RepairChange>& changes,
                const std::string& ending) {
  if (request.json) {
    // The document around the changes' JSON, as d88info writes its own:
    // the paths as given, on one line.
    nlohmann::ordered_json head = {{"image", request.images.front()}, {"output", request.output}};
    if (!request.forReader.empty()) head["for"] = readerNamed(request.forReader);
    std::string document =
        head.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    document.pop_back();
    say(stdout, document + ",\"changes\":" + changesJson(changes) + "}\n");
    return;
  }
  const std::string out = escapedPath(request.output);
  for (const RepairChange& change : changes) say(stdout, changeLine(out, change) + "\n");
  say(stdout, out + ": " + ending + "\n");
}

std::string changesCounted(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " change" : " changes");
}

// repair --for READER: the canonical image (or its disk N), its records
// changed for the reader, written only when the reader accepts it and,
// where something is lost, with --lossy. It holds the whole image.
int repairForReader(const Request& request, InputImage& opened) {
  const std::string& path = request.images.front();
  const std::string reader = readerNamed(request.forReader);
  Values values;
  int status = 0;
  if (!readValues(request, &values, &status)) return status;
  Repair repair;
  repair.keepDisks = true;
  std::string why;
  if (!planRepair(opened.disks(), &repair, &why)) {
    error(escapedPath(path) + ": " + why);
    return kExitFailure;
  }
  std::vector<RepairChange> changes;
  std::vector<d88::DiskToWrite> disks = std::move(repair.disks);
  if (values.disk >= 0) {
    if (values.disk >= static_cast<int>(disks.size())) {
      error(escapedPath(path) + " has no disk " + std::to_string(values.disk));
      return kExitFailure;
    }
    // The disk asked for alone, with the changes that are its own.
    for (const RepairChange& change : repair.changes) {
      if (change.disk == values.disk) {
        changes.push_back({0, change.track, change.code, change.message});
      }
    }
    disks = {disks[static_cast<std::size_t>(values.disk)]};
    changes.push_back({-1, -1, "disk-chosen",
                       "disk " + std::to_string(values.disk) + " of " + escapedPath(path) +
                           " alone, as --disk asks"});
  } else {
    changes = repair.changes;
  }
  std::vector<ReaderFix> fixes;
  fitForReader(reader, &disks, &fixes);
  const std::optional<std::vector<std::uint8_t>> bytes = d88::writeD88(disks, &why);
  if (!bytes) {
    error(escapedPath(path) + ": " + why);
    return kExitFailure;
  }
  const ReaderVerdict verdict = verdictOn(reader, *bytes, request.output);
  if (verdict.acceptance != Acceptance::kAccepts) {
    std::string where;
    if (verdict.disk >= 0) where += ": disk " + std::to_string(verdict.disk);
    if (verdict.track >= 0)
      where += (where.empty() ? ": track " : ", track ") + std::to_string(verdict.track);
    error("cannot make a copy of " + escapedPath(path) + " that " + reader + " accepts: it " +
          acceptanceWords(verdict.acceptance) + " it" + where + ": " + verdict.reason +
          (disks.size() > 1 ? " (--disk N writes one disk)" : ""));
    return kExitFailure;
  }
  const bool lossy =
      std::any_of(fixes.begin(), fixes.end(), [](const ReaderFix& fix) { return fix.lossy; });
  if (lossy && !request.lossy) {
    error("a copy of " + escapedPath(path) + " that " + reader +
          " accepts loses what these lines say; --lossy writes it:");
    for (const ReaderFix& fix : fixes) {
      if (fix.lossy) say(stderr, "  " + changeLine(escapedPath(request.output), fix.change) + "\n");
    }
    return kExitFailure;
  }
  if (!writeOutput(request.output, *bytes, request.images, request.force)) return kExitFailure;
  for (const ReaderFix& fix : fixes) changes.push_back(fix.change);
  sayChanges(request, changes, changesCounted(changes.size()) + "; " + reader + " accepts it");
  return 0;
}

}  // namespace

int repairImage(const Request& request) {
  const std::string& path = request.images.front();
  InputImage opened;
  if (!opened.open(path)) return kExitFailure;
  if (opened.raw()) {
    error(escapedPath(path) + ": a raw sector image has no D88 layout to mend (import makes one)");
    return kExitFailure;
  }
  if (!request.forReader.empty()) return repairForReader(request, opened);
  // Read from the file and written a disk at a time: the memory a repair
  // takes is one disk's, whatever the image's size.
  d88::D88Image& image = opened.disks();
  std::vector<RepairChange> changes;
  std::string why;
  bool repaired = false;
  const bool written = writeOutput(
      request.output,
      [&](const AppendBytes& append) {
        repaired = repairImage(
            image,
            [&](const std::vector<std::uint8_t>& disk) { return append(disk.data(), disk.size()); },
            &changes, &why);
        return repaired;
      },
      request.images, request.force);
  if (!repaired && !why.empty()) error(escapedPath(path) + ": " + why);
  if (!written) return kExitFailure;
  sayChanges(request, changes,
             changes.empty() ? "nothing to change: the bytes of " + escapedPath(path)
                             : changesCounted(changes.size()));
  return 0;
}

}  // namespace d88edit
