// d88edit split and join: a chain's disks a file each, and files' disks
// as one chain.
#include "edit_command.h"

namespace d88edit {

int split(const Request& request) {
  const std::string& path = request.images.front();
  InputImage image;
  if (!image.open(path)) return kExitFailure;
  std::error_code made;
  std::filesystem::create_directories(std::filesystem::u8path(request.folder), made);
  if (made) {
    error("cannot make " + escapedPath(request.folder) + ": " + made.message());
    return kExitFailure;
  }
  const std::filesystem::path name = std::filesystem::u8path(path).filename();
  const std::string extension = name.has_extension() ? name.extension().u8string() : ".d88";
  const std::string stem = name.stem().u8string();
  DistinctNames names;
  bool failed = false;
  // One disk at a time: the memory a split takes is that of one disk,
  // whose buffers serve the next.
  std::vector<std::uint8_t> stored, bytes;
  for (int index = 0; index < image.diskCount(); ++index) {
    d88::DiskToWrite disk;
    if (!image.readDisk(index, &disk, &stored)) {
      failed = true;
      continue;
    }
    const std::string diskName(reinterpret_cast<const char*>(disk.name.data()));
    std::string file = stem + "-" + std::to_string(index);
    if (!diskName.empty()) file += "-" + utf8FromShiftJis(diskName);
    file = names.take(safeFileName(file + extension));
    const std::string out =
        (std::filesystem::u8path(request.folder) / std::filesystem::u8path(file))
            .make_preferred()
            .u8string();
    std::string why;
    bytes.clear();
    if (!d88::appendD88Disk(disk, 0, &bytes, &why)) {
      error(escapedPath(path) + " disk " + std::to_string(index) + ": " + why);
      failed = true;
      continue;
    }
    if (!writeOutput(out, bytes, request.images, request.force)) {
      failed = true;
      continue;
    }
    say(stdout, escapedPath(path) + " disk " + std::to_string(index) + " -> " + escapedPath(out) +
                    rewritten(stored, bytes) + "\n");
  }
  return failed ? kExitFailure : 0;
}

int join(const Request& request) {
  // The chain is written a disk at a time as each is read: its memory is
  // one disk's, whatever the chain's size.
  std::size_t disks = 0;
  bool anew = false;
  // A disk's bytes as stored and as written, their room kept for the next.
  std::vector<std::uint8_t> stored, bytes;
  const bool written = writeOutput(
      request.output,
      [&](const AppendBytes& append) {
        for (const std::string& path : request.images) {
          InputImage image;
          if (!image.open(path)) return false;
          for (int index = 0; index < image.diskCount(); ++index) {
            if (disks == kMostDisks) {
              error("the images hold more than the 64 disks a D88 file may chain");
              return false;
            }
            d88::DiskToWrite disk;
            if (!image.readDisk(index, &disk, &stored)) return false;
            bytes.clear();
            std::string why;
            if (!d88::appendD88Disk(disk, disks, &bytes, &why)) {
              error(why);
              return false;
            }
            anew = anew || bytes != stored;
            if (!append(bytes.data(), bytes.size())) return false;
            ++disks;
          }
        }
        return true;
      },
      request.images, request.force);
  if (!written) return kExitFailure;
  say(stdout, escapedPath(request.output) + ": " + std::to_string(disks) +
                  (disks == 1 ? " disk" : " disks") +
                  (anew ? " (laid out anew in the canonical layout)" : "") + "\n");
  return 0;
}

}  // namespace d88edit
