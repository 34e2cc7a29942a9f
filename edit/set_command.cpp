// d88edit set: a copy with disks' write protection, name or media byte
// changed, a line per change.
#include "edit_command.h"

namespace d88edit {

// Every disk is read into memory and laid out twice, once as found and once edited. Only the
// second layout is written, and the lines about changes wait until that write has succeeded.
int set(const Request& request) {
  Values values;
  int status = 0;
  if (!readValues(request, &values, &status)) return status;
  const std::optional<bool>& protect = values.protect;
  const std::optional<std::uint8_t>& media = values.media;
  const std::optional<std::string>& name = values.name;
  const int only = values.disk;

  const std::string& path = request.images.front();
  InputImage image;
  if (!image.open(path)) return kExitFailure;
  // A negative number means every disk and passes this test. With two disks, 1 is accepted and 2
  // is refused.
  if (only >= image.diskCount()) {
    error(escapedPath(path) + " has no disk " + std::to_string(only));
    return kExitFailure;
  }
  std::vector<d88::DiskToWrite> disks(static_cast<std::size_t>(image.diskCount()));
  std::vector<std::uint8_t> stored;
  for (int index = 0; index < image.diskCount(); ++index) {
    std::vector<std::uint8_t> bytes;
    if (!image.readDisk(index, &disks[static_cast<std::size_t>(index)], &bytes)) {
      return kExitFailure;
    }
    // Joined in disk order, so that the whole can be compared with one written chain.
    stored.insert(stored.end(), bytes.begin(), bytes.end());
  }
  // Whether the layout alone changes the bytes: the disks as they are,
  // written.
  std::string why;
  // This has to run before the loop below edits `disks`; afterwards the requested changes would
  // count as a difference in layout.
  const std::optional<std::vector<std::uint8_t>> unchanged = d88::writeD88(disks, &why);
  if (!unchanged) {
    error(why);
    return kExitFailure;
  }
  const std::string out = escapedPath(request.output);
  std::vector<std::string> changes;
  for (int index = 0; index < image.diskCount(); ++index) {
    if (only >= 0 && index != only) continue;
    d88::DiskToWrite& disk = disks[static_cast<std::size_t>(index)];
    const std::string which = out + " disk " + std::to_string(index) + ": ";
    // A value the disk already has makes no change and no line; the same holds for media and name.
    if (protect && *protect != disk.writeProtected) {
      changes.push_back(which + "write protection " + (*protect ? "on" : "off") + ", was " +
                        (disk.writeProtected ? "on" : "off"));
      disk.writeProtected = *protect;
    }
    if (media && *media != disk.media) {
      changes.push_back(which + "media " + mediaText(*media) + ", was " + mediaText(disk.media));
      disk.media = *media;
    }
    const std::string oldName(reinterpret_cast<const char*>(disk.name.data()));
    if (name && *name != oldName) {
      changes.push_back(which + "name " + nameWords(*name) + ", was " + nameWords(oldName));
      // Cleared first, since the copy covers only the new name's length: AB over GAME would
      // otherwise leave ABME.
      disk.name.fill(0);
      std::copy(name->begin(), name->end(), disk.name.begin());
    }
  }
  const std::optional<std::vector<std::uint8_t>> bytes = d88::writeD88(disks, &why);
  if (!bytes) {
    error(why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, *bytes, request.images, request.force)) return kExitFailure;
  for (const std::string& change : changes) say(stdout, change + "\n");
  // Compares the unedited layout with the bytes read, so this line can appear along with "nothing
  // to change".
  if (*unchanged != stored) say(stdout, out + ": laid out anew in the canonical layout\n");
  if (changes.empty()) say(stdout, out + ": nothing to change\n");
  return 0;
}

}  // namespace d88edit
