// d88edit repair: the canonical image (repair.h), a line or JSON entry
// per change.
#include <memory>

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
  d88::D88Image& image = opened.disks();
  if (image.fileSize() > (std::int64_t{1} << 31) - 1) {
    error(escapedPath(path) + ": repair reads images of under 2 GiB");
    return kExitFailure;
  }
  // Not filled first: every byte is read into it.
  const std::size_t size = static_cast<std::size_t>(image.fileSize());
  const std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[size]);
  if (image.readFileBytes(0, input.get(), static_cast<int>(size)) != static_cast<int>(size)) {
    error(escapedPath(path) + ": it can't be read in full");
    return kExitFailure;
  }
  // Read from memory from here on: the file once, its bytes in place.
  d88::D88Image held;
  held.openBytes(input.get(), size);
  std::vector<std::uint8_t> bytes;
  std::vector<RepairChange> changes;
  std::string why;
  if (!repairFile(held, input.get(), size, &bytes, &changes, &why)) {
    error(escapedPath(path) + ": " + why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, bytes, request.images, request.force)) return kExitFailure;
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
