// d88edit export and import: a disk as a raw sector image, refused with
// what it would lose, and a raw image as the D88 disk of its sectors.
#include "edit_command.h"

namespace d88edit {

int exportRaw(const Request& request) {
  Values values;
  int status = 0;
  if (!readValues(request, &values, &status)) return status;
  const std::string& path = request.images.front();
  InputImage image;
  if (!image.open(path)) return kExitFailure;
  // A negative values.disk means that no disk was named, which is refused where there are several
  // to choose from. With a single disk it becomes index 0 below.
  if (values.disk < 0 && image.diskCount() > 1) {
    error(escapedPath(path) + " holds " + std::to_string(image.diskCount()) +
          " disks: say which with --disk N");
    return kExitFailure;
  }
  const int index = std::max(values.disk, 0);
  const std::string which = escapedPath(path) + " disk " + std::to_string(index);
  // The range is tested first, so selectDisk is asked just for an index the file has. The
  // selection matters afterwards: rawGeometryOfDisk and exportRaw are given the disks without an
  // index.
  if (index >= image.diskCount() || !image.disks().selectDisk(index)) {
    error(escapedPath(path) + " has no disk " + std::to_string(index));
    return kExitFailure;
  }
  // A geometry given by the user goes before the one worked out from the disk, which isn't even
  // tried then.
  const std::optional<d88::RawGeometry> geometry =
      values.geometry ? values.geometry : d88::rawGeometryOfDisk(image.disks());
  if (!geometry) {
    error(which +
          " has no track of a raw image's shape (records R 1..S of one size): "
          "give --geometry");
    return kExitFailure;
  }
  const d88::RawExport raw = d88::exportRaw(image.disks(), *geometry);
  const std::string shape = "geometry " + d88::geometryText(*geometry);
  // The export is already built in memory here, so its losses are known before a byte is written.
  // Without --lossy they end the command; with it they are listed after the write.
  if (!raw.losses.empty() && !request.lossy) {
    std::string lines = which + " as a raw sector image of " + shape +
                        " would lose what follows (--lossy writes it all the same):";
    for (const std::string& loss : raw.losses) lines += "\n  " + loss;
    error(lines);
    return kExitFailure;
  }
  if (!writeOutput(request.output, raw.bytes, request.images, request.force)) return kExitFailure;
  const std::string out = escapedPath(request.output);
  say(stdout, out + ": " + which + " as a raw sector image, " + shape + "\n");
  for (const std::string& loss : raw.losses) say(stdout, out + ": lost: " + loss + "\n");
  return 0;
}

// The raw image is opened as a D88 disk in memory, read back as disk 0 like one from a file, and
// written with writeD88.
int importRaw(const Request& request) {
  Values values;
  int status = 0;
  if (!readValues(request, &values, &status)) return status;
  const std::string& path = request.images.front();
  d88::D88Image file;
  if (!file.open(path.c_str())) {
    error("cannot open " + escapedPath(path) + ": " + d88::openErrorText(file.openError()));
    return kExitFailure;
  }
  const d88::ImageFileCheck check =
      d88::checkImageFile(file, values.geometry ? &*values.geometry : nullptr);
  // Both refusals must come before check.raw is dereferenced below; this one comes first because
  // it has a reason to show in check.why.
  if (!check.isImage) {
    error(escapedPath(path) + ": not a raw sector image: " + check.why);
    return kExitFailure;
  }
  if (!check.raw) {
    error(escapedPath(path) + ": a D88 image, not a raw sector image (join copies its disks)");
    return kExitFailure;
  }
  // Declared before disk, so it is destroyed after it.
  std::vector<std::uint8_t> storage;
  d88::D88Image disk;
  d88::DiskToWrite toWrite;
  if (!d88::openRawImage(file, *check.raw, &storage, &disk) ||
      !d88::readDiskToWrite(disk, 0, &toWrite)) {
    error(escapedPath(path) + ": it can't be read in full");
    return kExitFailure;
  }
  // The user's media and name go in after readDiskToWrite, which fills toWrite from the raw image.
  if (values.media) toWrite.media = *values.media;
  // Copies just the bytes of the given name, which must be no longer than the field; the rest of
  // the field stays as it was read.
  if (values.name) std::copy(values.name->begin(), values.name->end(), toWrite.name.begin());
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes = d88::writeD88({toWrite}, &why);
  if (!bytes) {
    error(why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, *bytes, request.images, request.force)) return kExitFailure;
  say(stdout, escapedPath(request.output) + ": " + escapedPath(path) + " as the D88 disk of its " +
                  d88::rawImageText(*check.raw) + ", media " + mediaText(toWrite.media) + "\n");
  return 0;
}

}  // namespace d88edit
