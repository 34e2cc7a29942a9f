/*
 * Builds the single line that sums up a disk, joining its parts with commas and leaving out those
 * that don't apply.
 */
#include "forms.h"

namespace forms {

namespace {

// Whether the disk cuts completely is asked only of a system disk.
std::string systemText(const DiskReport& disk) {
  if (!disk.systemDisk) return "not the system disk";
  return disk.cutsCompletely() ? "system disk, cuts completely" : "system disk, cuts incompletely";
}

// "known as A; B", or that the dats given know it not.
std::string knownText(const std::vector<std::string>& phrases) {
  if (phrases.empty()) return kNotKnown;
  std::string text = "known as ";
  for (std::size_t i = 0; i < phrases.size(); ++i) text += (i > 0 ? "; " : "") + phrases[i];
  return text;
}

}  // namespace

std::string diskLine(const std::string& shown, const DiskReport& disk,
                     const std::vector<KnownAs>* fileKnown) {
  std::string line = shown + ": disk " + std::to_string(disk.index) + ": ";
  // Nothing else in the report is used when the header couldn't be read, so the line ends here.
  if (!disk.headerRead) return line + "the header can't be read\n";
  const std::string& inferred = disk.layout.inferredMedia;
  const std::string& content = disk.fingerprint.contentSha256;
  if (disk.raw) line += d88::rawImageText(*disk.raw) + ", ";
  // A raw image has its description in front and no name at the end. A null fileKnown leaves the
  // known part out altogether, which differs from kNotKnown, the answer when there are no phrases
  // to show.
  return line + mediaText(disk.mediaType) + (inferred.empty() ? "" : ", laid out as " + inferred) +
         ", " + counted(disk.layout.formattedTracks, "formatted track", "formatted tracks") + ", " +
         counted(static_cast<std::int64_t>(disk.findings.size()), "finding", "findings") + ", " +
         systemText(disk) + (content.empty() ? ", no content" : ", content " + content) +
         (disk.raw ? "" : ", name " + quotedText(disk.nameBytes)) +
         (disk.files ? ", " + disk.files->fileSystem.kind + " of " +
                           counted(static_cast<std::int64_t>(disk.files->fileSystem.files.size()),
                                   "file", "files")
                     : "") +
         (fileKnown != nullptr ? ", " + knownText(knownPhrases(*fileKnown, disk)) : "") + "\n";
}

}  // namespace forms
