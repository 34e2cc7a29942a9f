#include "forms.h"

namespace forms {

namespace {

std::string systemText(const DiskReport& disk) {
  if (!disk.systemDisk) return "not the system disk";
  return disk.cutsCompletely() ? "system disk, cuts completely" : "system disk, cuts incompletely";
}

}  // namespace

std::string diskLine(const std::string& shown, const DiskReport& disk) {
  std::string line = shown + ": disk " + std::to_string(disk.index) + ": ";
  if (!disk.headerRead) return line + "the header can't be read\n";
  const std::string& inferred = disk.layout.inferredMedia;
  const std::string& content = disk.fingerprint.contentSha256;
  if (disk.raw) line += d88::rawImageText(*disk.raw) + ", ";
  return line + mediaText(disk.mediaType) + (inferred.empty() ? "" : ", laid out as " + inferred) +
         ", " + counted(disk.layout.formattedTracks, "formatted track", "formatted tracks") + ", " +
         counted(static_cast<std::int64_t>(disk.findings.size()), "finding", "findings") + ", " +
         systemText(disk) + (content.empty() ? ", no content" : ", content " + content) +
         (disk.raw ? "" : ", name " + quotedText(disk.nameBytes)) +
         (disk.files ? ", " + disk.files->fileSystem.kind + " of " +
                           counted(static_cast<std::int64_t>(disk.files->fileSystem.files.size()),
                                   "file", "files")
                     : "") +
         "\n";
}

}  // namespace forms
