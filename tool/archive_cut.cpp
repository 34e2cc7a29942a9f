#include "tool/archive_cut.h"

#include <string>

#include "tool/console.h"
#include "tool/d88cut.h"
#include "tool/disk_walk.h"

int cutArchive(const FileSignature& signature) {
  if (!archivesReadable()) {
    warn("%s is not a D88 image (it looks like %s) (this build reads no archives)\n", imagePath,
         signature.looksLike);
    return finishConsole() ? 0 : 1;
  }
  // The archive is read again by libarchive, from its own start.
  diskImage.open(nullptr);
  ImageArchive archive;
  archive.openFile(imagePath);
  WalkOutcome outcome;
  bool readWhole = true;
  ArchiveMember member;
  for (MemberRead read = archive.next(&member); read != MemberRead::kEnd;
       read = archive.next(&member)) {
    if (read == MemberRead::kDamaged) {
      warn("%s is damaged: %s\n", imagePath, archive.damage().c_str());
      readWhole = false;
    } else if (read == MemberRead::kTooLarge) {
      warn("%s in %s is larger than %zu MiB and was not read\n", member.name.c_str(), imagePath,
           kMemberLimit >> 20);
      readWhole = false;
    } else if (read == MemberRead::kSkipped) {
      if (member.looksLike != nullptr) {
        printLine("skipped: %s (%s: archives inside the archive are not opened)\n",
                  member.name.c_str(), member.looksLike);
      } else {
        printLine("skipped: %s (not a disk image)\n", member.name.c_str());
      }
    } else {
      diskImage.openBytes(member.bytes.data(), member.bytes.size());
      const std::string heading = member.name + " in " + imagePath + ":";
      cutSystemDisks(heading.c_str(), &outcome);
      diskImage.open(nullptr);
    }
  }
  if (!outcome.anyRecognised) warn("no system disk found in %s\n", imagePath);
  const bool consoleWritten = finishConsole();
  return outcome.allCut && readWhole && consoleWritten ? 0 : 1;
}
