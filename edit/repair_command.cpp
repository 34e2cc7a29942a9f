// d88edit repair: the canonical image (repair.h), a line or JSON entry
// per change.

#include "edit_command.h"

namespace d88edit {

// The words of `change`'s line: "OUT disk 0 track 5: " and its message.
std::string changeLine(const std::string& out, const RepairChange& change) {
  std::string line = out;
  if (change.disk >= 0) line += " disk " + std::to_string(change.disk);
  if (change.track >= 0) line += " track " + std::to_string(change.track);
  return line + ": " + change.message;
}

int repairImage(const Request& request) {
  const std::string& path = request.images.front();
  InputImage opened;
  if (!opened.open(path)) return kExitFailure;
  if (opened.raw()) {
    error(escapedPath(path) + ": a raw sector image has no D88 layout to mend (import makes one)");
    return kExitFailure;
  }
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
  if (request.json) {
    // The document around the changes' JSON, as d88info writes its own:
    // the paths as given, on one line.
    const nlohmann::ordered_json paths = {{"image", path}, {"output", request.output}};
    std::string document =
        paths.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    document.pop_back();
    say(stdout, document + ",\"changes\":" + changesJson(changes) + "}\n");
    return 0;
  }
  const std::string out = escapedPath(request.output);
  for (const RepairChange& change : changes) say(stdout, changeLine(out, change) + "\n");
  say(stdout, out + ": " +
                  (changes.empty() ? "nothing to change: the bytes of " + escapedPath(path)
                                   : std::to_string(changes.size()) +
                                         (changes.size() == 1 ? " change" : " changes")) +
                  "\n");
  return 0;
}

}  // namespace d88edit
