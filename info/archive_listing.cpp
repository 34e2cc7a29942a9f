/*
 * Lists the disk images inside an archive, one member at a time, on one output stream. Each pass
 * of the loop either has writeListing print a member that could be read, or builds a short text
 * saying why the member isn't listed, and adds what it found to a shared outcome. The separated
 * flag set after output carries over to the members that follow. A false return stops the listing;
 * findings alone don't cause one.
 */
#include "info/archive_listing.h"

#include <cerrno>

#include "text/escaped_text.h"

namespace {

// Falls back to EIO when errno is 0, so that a failed write never leaves *error at 0.
bool put(std::FILE* out, const std::string& text, int* error) {
  if (text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size()) return true;
  *error = errno != 0 ? errno : EIO;
  return false;
}

// Looks at ferror as well as the flush, which catches a write that failed earlier on the same
// stream, such as one made while a member was listed.
bool flushed(std::FILE* out, int* error) {
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return true;
  *error = errno != 0 ? errno : EIO;
  return false;
}

}  // namespace

bool writeArchiveListing(std::FILE* out, ImageArchive& archive, const d88::FileSignature& signature,
                         const std::string& archivePath, const ListingOptions& options,
                         ImageOutcome* outcome, int* error) {
  *outcome = ImageOutcome{};
  *error = 0;
  ListingOptions memberOptions = options;
  if (!archive.readable()) {
    const Finding finding = notAnImageFinding(
        std::string("it looks like ") + signature.looksLike + " (" + noArchivesText() + ")",
        signature.looksLike);
    // The archive as a whole is the one finding and there is no member to name, so the caller's
    // own options are used.
    outcome->findings = 1;
    return put(out, fileFindingText(archivePath, finding, options), error) && flushed(out, error);
  }
  d88::D88Image image;
  ArchiveMember member;
  bool anyMember = false;
  for (MemberRead read = archive.next(&member); read != MemberRead::kEnd;
       read = archive.next(&member)) {
    std::string text;
    anyMember = true;
    // The previous member's name must not label this text; the branches that want a name set it
    // again.
    memberOptions.member.clear();
    if (read == MemberRead::kDamaged) {
      text = fileFindingText(archivePath, archiveDamagedFinding(escapedText(archive.damage())),
                             memberOptions);
      ++outcome->findings;
    } else if (read == MemberRead::kMemoryBound) {
      text = fileFindingText(archivePath,
                             decoderMemoryFinding(kDecoderMemoryLimit, escapedText(member.name)),
                             memberOptions);
      ++outcome->findings;
    } else if (read == MemberRead::kBytesBound) {
      text = fileFindingText(archivePath,
                             decompressedLimitFinding(kDecompressedLimit, escapedText(member.name)),
                             memberOptions);
      ++outcome->findings;
    } else if (read == MemberRead::kEncrypted) {
      memberOptions.member = member.name;
      text = fileFindingText(archivePath, memberEncryptedFinding(), memberOptions);
      ++outcome->findings;
    } else if (read == MemberRead::kTooLarge) {
      memberOptions.member = member.name;
      text = fileFindingText(archivePath, memberTooLargeFinding(kMemberLimit), memberOptions);
      ++outcome->findings;
    } else if (read == MemberRead::kSkipped) {
      // A skipped member gets its text but doesn't count as a finding.
      memberOptions.member = member.name;
      text = skippedMemberText(
          archivePath,
          member.otherKind != nullptr ? std::string(member.otherKind)
          : member.looksLike != nullptr
              ? std::string(member.looksLike) + ": archives inside the archive are not opened"
              : "not a disk image",
          memberOptions);
    } else {
      memberOptions.member = member.name;
      image.openBytes(member.bytes.data(), member.bytes.size());
      ImageOutcome one;
      if (!writeListing(out, image, archivePath, memberOptions, &one, error)) return false;
      image.open(nullptr);
      outcome->findings += one.findings;
      for (ImageHashes& listed : one.images) {
        // firstDisk counts within the member's own disks, so it is shifted by the number gathered
        // before: after 3 disks, 0 becomes 3. This must happen before the member's disks are
        // appended below.
        listed.firstDisk += outcome->disks.size();
        outcome->images.push_back(listed);
      }
      outcome->disks.insert(outcome->disks.end(), one.disks.begin(), one.disks.end());
      memberOptions.separated = true;
      continue;
    }
    if (!put(out, text, error)) return false;
    if (!text.empty()) memberOptions.separated = true;
  }
  // Every input gives a line or a document, an empty archive too.
  if (!anyMember && !put(out, emptyArchiveText(archivePath, memberOptions), error)) return false;
  return flushed(out, error);
}
