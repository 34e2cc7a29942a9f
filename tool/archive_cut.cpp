/*
 * Reads an archive member by member, opens each disk image among them in the shared diskImage and
 * cuts its system disks. Problems met on the way are reported and remembered while the loop goes
 * on until the archive's end, and the exit status is worked out from them afterwards.
 */
#include "archive_cut.h"

#include <string>

#include "console.h"
#include "d88cut.h"
#include "disk_walk.h"
#include "text/escaped_text.h"

int cutArchive(const ArchiveLibrary& library, const d88::FileSignature&) {
  // Escaped for messages only; the archive itself is opened by the unescaped imagePath.
  const std::string archivePath = escapedPath(imagePath);
  // The archive is read again by libarchive, from its own start.
  diskImage.open(nullptr);
  ImageArchive archive(library);
  archive.openFile(imagePath);
  // Shared by all members, so one incomplete cut in any of them makes the exit status 1.
  WalkOutcome outcome;
  // Cleared by damage, a memory or size limit, or a member too large; encrypted and skipped
  // members leave it true.
  bool readWhole = true;
  std::string imagesRead;  // the disk images looked at, for the line when none held the system disk
  ArchiveMember member;
  for (MemberRead read = archive.next(&member); read != MemberRead::kEnd;
       read = archive.next(&member)) {
    const std::string name = escapedText(member.name);
    if (read == MemberRead::kDamaged) {
      warn("%s is damaged: %s\n", archivePath.c_str(), escapedText(archive.damage()).c_str());
      readWhole = false;
    } else if (read == MemberRead::kMemoryBound) {
      // The shift by 20 turns bytes into MiB: 67108864 would show as 64.
      warn("%s needs more than %s MiB of memory to decompress%s: the rest was not read\n",
           archivePath.c_str(), std::to_string(kDecoderMemoryLimit >> 20).c_str(),
           name.empty() ? "" : (" in " + name).c_str());
      readWhole = false;
    } else if (read == MemberRead::kBytesBound) {
      warn(
          "%s decompresses to more than %s MiB: its reading stopped in %s, and the members after "
          "it were not read\n",
          archivePath.c_str(), std::to_string(kDecompressedLimit >> 20).c_str(), name.c_str());
      readWhole = false;
    } else if (read == MemberRead::kEncrypted) {
      printLine("skipped: %s (encrypted)\n", name.c_str());
    } else if (read == MemberRead::kTooLarge) {
      warn("%s in %s is larger than %s MiB and was not read\n", name.c_str(), archivePath.c_str(),
           std::to_string(kMemberLimit >> 20).c_str());
      readWhole = false;
    } else if (read == MemberRead::kSkipped) {
      if (member.otherKind != nullptr) {
        printLine("skipped: %s (%s)\n", name.c_str(), member.otherKind);
      } else if (member.looksLike != nullptr) {
        printLine("skipped: %s (%s: archives inside the archive are not opened)\n", name.c_str(),
                  member.looksLike);
      } else {
        printLine("skipped: %s (not a disk image)\n", name.c_str());
      }
    } else {
      imagesRead += (imagesRead.empty() ? "" : ", ") + name;
      diskImage.openBytes(member.bytes.data(), member.bytes.size());
      const std::string heading = name + " in " + archivePath + ":";
      std::vector<std::uint8_t> rawDisk;
      d88::ImageFileCheck check;
      if (readRawImageAsDisk(name + " in " + archivePath, &rawDisk, &check)) {
        cutSystemDisks(heading.c_str(), &outcome);
      }
      // Closes the image while rawDisk, which may hold the disk it was opened on, still exists.
      diskImage.open(nullptr);
    }
  }
  // Finding no system disk only warns: by itself it leaves the exit status at 0.
  if (!outcome.anyRecognised) {
    warn(
        "no system disk found in %s (%s)\n", archivePath.c_str(),
        imagesRead.empty() ? "it holds no disk image" : ("its disk images: " + imagesRead).c_str());
  }
  // Called on its own line because the && below would skip the flush and its error report after a
  // failed cut.
  const bool consoleWritten = finishConsole();
  return outcome.allCut && readWhole && consoleWritten ? 0 : 1;
}
