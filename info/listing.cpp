/*
 * Inspects an open image disk by disk and writes what it finds in the one form the options select,
 * and composes the short texts for inputs that have no disk to list. The public writeListing() and
 * listingText() differ only in the sink they set up; both run the same routine, which writes an
 * opening part, then each disk as soon as it is inspected, then the findings about the whole file.
 * Along the way it fills the caller's outcome with the disks, hashes and finding count, even for
 * forms that print nothing. The remaining functions return whole strings and choose their wording,
 * or an empty result, by the same form.
 */
#include "info/listing.h"

#include "d88/image_file_check.h"
#include "forms.h"
#include "text/escaped_text.h"

using namespace forms;

namespace {

// The readers' verdicts in the text form: with --compat a line each; else
// one line naming those that refuse the image, if any do.
std::string readersText(const std::vector<ReaderVerdict>& verdicts, bool all) {
  std::string text;
  std::string refusing;
  for (const ReaderVerdict& verdict : verdicts) {
    if (all) text += "reader  " + readerWords(verdict) + "\n";
    if (verdict.acceptance == Acceptance::kRefuses) {
      // Gathered whether or not `all` is set, but used only for the single summary line; with
      // `all`, each refusal already has its own line.
      refusing += (refusing.empty() ? "" : ", ") + verdict.reader;
    }
  }
  if (!all && !refusing.empty()) {
    text = "readers  refused by " + refusing + " (d88info --compat says why)\n";
  }
  // The blank line that sets this block apart is added only when there is something to say, so an
  // image nobody refuses leaves no trailing gap.
  return text.empty() ? "" : "\n" + text;
}

// The steps share state and keep their order: the outcome is reset first, the file is checked
// before its disks are counted, and each pass of the loop replaces `last`. The JSON document is
// opened before the loop and closed after it, so a return in between would leave it cut off.
void writeListingTo(Sink& sink, d88::D88Image& image, const std::string& imagePath,
                    const ListingOptions& options, ImageOutcome* outcome) {
  *outcome = ImageOutcome{};
  const Form form = formOf(options);
  // The brief JSON document is the document without the records and map.
  ListingOptions jsonOptions = options;
  if (options.brief) jsonOptions.sectors = jsonOptions.map = false;
  // A file that holds no disk is said to be so, once, instead of being
  // listed as a damaged disk.
  d88::ImageFileCheck fileCheck =
      d88::checkImageFile(image, options.geometry ? &*options.geometry : nullptr);
  // A raw sector image is read as the D88 disk that holds its sectors.
  std::vector<std::uint8_t> rawDiskBytes;
  d88::D88Image rawDisk;
  if (fileCheck.raw && !d88::openRawImage(image, *fileCheck.raw, &rawDiskBytes, &rawDisk)) {
    // A raw image that can't be built is treated from here on as no image at all. Clearing `raw`
    // also makes the lines below fall back to `image`, with a disk count of 0, so the half-built
    // disk is never used.
    fileCheck = {false, std::nullopt, "", "it can't be read in full"};
  }
  // Two images are in play for a raw file: `disksImage` is the D88 form that disks are inspected
  // through, while `image` stays the file as stored. Sizes and hashes of the whole file must come
  // from `image`.
  d88::D88Image& disksImage = fileCheck.raw ? rawDisk : image;
  const int disks = fileCheck.isImage ? disksImage.diskCount() : 0;
  const std::string& member = options.member;
  const std::string shown = shownName(imagePath, member);
  // What the dats know the file as, told before its disks.
  std::vector<KnownAs> fileKnown;
  if (options.dats && fileCheck.isImage) {
    fileKnown = options.dats->knownBytes(image, 0, image.fileSize(), "file");
  }
  if (options.makeDat && fileCheck.isImage) {
    // The first disk's index is 0 because the outcome was just reset; the disk count starts at 0
    // and the loop raises it.
    outcome->images.push_back({imagePath, member, storedHashes(image, 0, image.fileSize()), 0, 0});
  }
  if (form == Form::kJson) {
    const std::string names = dumped(imageJson(imagePath, member));
    const std::string format = !fileCheck.isImage ? "null" : fileCheck.raw ? "\"raw\"" : "\"d88\"";
    // The names come as a whole JSON object, and cutting its first and last character lets its
    // members join this one: {"member":"x"} has 14 characters, of which the middle 12 are kept.
    // The "disks" array is left open for the loop to fill.
    sink.write("{\"version\":" + std::to_string(kJsonVersion) + "," +
               names.substr(1, names.size() - 2) + ",\"format\":" + format +
               ",\"diskCount\":" + std::to_string(disks) +
               (options.dats ? ",\"known\":" + dumped(knownJson(fileKnown)) : "") + ",\"disks\":[");
  } else if ((form == Form::kText || form == Form::kBrief || form == Form::kExtract) &&
             !fileCheck.isImage) {
    sink.write((options.separated && form == Form::kText ? "\n" : "") + shown +
               ": not a D88 image: " + fileCheck.why + "\n");
  } else if (form == Form::kText) {
    sink.write((options.separated ? "\n" : "") + shown + ": " + counted(disks, "disk", "disks") +
               "\n");
  } else if (form == Form::kBrief && disks == 0) {
    sink.write(shown + ": no disk\n");
  }
  // The brief line, the findings and the groups of duplicates show the
  // content fingerprint only; a caller of `listed` may want them all.
  const Fingerprints fingerprints = form == Form::kText || form == Form::kJson || options.listed
                                        ? Fingerprints::kAll
                                        : Fingerprints::kContentOnly;
  std::vector<Finding> findings;
  // Declared outside the loop because the findings about the chain of disks need the last report
  // once the loop is over.
  DiskReport last;
  InspectScratch scratch;
  // Which other readers accept the image: asked for, or in the text form
  // to name those that refuse it.
  const bool tallied =
      fileCheck.isImage && !fileCheck.raw &&
      (options.compat ? form != Form::kExtract && form != Form::kNothing : form == Form::kText);
  CompatTally compat(member.empty() ? imagePath : member);
  // Runs for the forms that print nothing too, since the outcome's disks are filled here. With a
  // count of 0 the loop is skipped, and `last` is then not passed on as a disk.
  for (int index = 0; index < disks; ++index) {
    if (form == Form::kExtract) {
      // It shows nothing of the disk but its files, which it reads itself.
      last = DiskReport{};
      last.index = index;
      last.headerRead = disksImage.selectDisk(index);
    } else {
      // For a raw image only the content fingerprint is taken here: a CRC-32 and SHA-1 of the D88
      // form would describe bytes that aren't in the file. The file's own are put in below when
      // all fingerprints are wanted.
      last = inspectDisk(disksImage, index, scratch,
                         fileCheck.raw ? Fingerprints::kContentOnly : fingerprints);
    }
    if (options.files && last.headerRead) {
      last.files = inspectFiles(
          disksImage, form == Form::kExtract ? FileReading::kListedOnly : FileReading::kHashed);
      // Must come before the report's findings are copied and the disk is written, or a finding
      // about the file system would be missing from both.
      if (last.files) addFileSystemFinding(&last);
    }
    if (fileCheck.raw) {
      // Its stored checksums are those of the file as it is.
      last.raw = fileCheck.raw;
      if (fingerprints == Fingerprints::kAll) {
        const DiskFingerprint stored = startStoredChecksums(image, 0, image.fileSize()).get();
        last.fingerprint.crc32 = stored.crc32;
        last.fingerprint.sha1 = stored.sha1;
      }
    }
    if (tallied) compat.addDisk(disksImage, last);
    // A disk that is the whole file is known by the file's bytes.
    const bool wholeFile =
        fileCheck.raw || (last.fileOffset == 0 && last.spanEnd == image.fileSize());
    if (options.dats && last.headerRead && form != Form::kExtract) {
      // A disk that fills the file gets no lookup by bytes of its own, as `fileKnown` already
      // answers for the same bytes. Any other disk is looked up by its span: one from offset 1000
      // to 5000 by its 4000 bytes. The lookup by content follows in either case.
      if (!wholeFile) {
        last.known = options.dats->knownBytes(disksImage, last.fileOffset,
                                              last.spanEnd - last.fileOffset, "disk");
      }
      for (KnownAs& known : options.dats->knownContent(last.fingerprint.contentSha256)) {
        last.known.push_back(std::move(known));
      }
    }
    // Copied rather than moved, because the report is still to be written and handed to the
    // callbacks with its findings in place.
    findings.insert(findings.end(), last.findings.begin(), last.findings.end());
    if (last.headerRead) {
      outcome->disks.push_back({imagePath, index, last.nameBytes, last.fingerprint.contentSha256,
                                member, last.raw.has_value(), nullptr, false, std::nullopt});
      if (options.near >= 0) {
        // A disk's records, hashed again for --near: a drive's disk has
        // some thousands.
        constexpr std::size_t kMostNearRecords = std::size_t{1} << 16;
        // The reference stays valid because nothing is added to `disks` before this pass ends.
        DiskEntry& entry = outcome->disks.back();
        entry.records = std::make_shared<const std::vector<RecordHash>>(
            recordHashes(disksImage, kMostNearRecords, &entry.tooManyRecords));
      }
      if (options.makeDat && !outcome->images.empty()) {
        // For a disk that is the whole file `stored` stays empty, which tells the reader of the
        // outcome to use the file's hashes.
        if (!wholeFile) {
          outcome->disks.back().stored =
              storedHashes(disksImage, last.fileOffset, last.spanEnd - last.fileOffset);
        }
        // Counts only disks whose header was read, in step with the entries added to `disks`, so
        // `firstDisk` and this count together mark the right range even when a damaged disk is
        // left out.
        ++outcome->images.back().disks;
      }
    }
    if (form == Form::kJson) {
      if (index > 0) sink.write(",");
      writeDiskJson(sink, last, jsonOptions);
    } else if (form == Form::kBrief) {
      sink.write(diskLine(shown, last, options.dats ? &fileKnown : nullptr));
    } else if (form == Form::kText) {
      writeDiskText(sink, last, options, options.dats ? &fileKnown : nullptr);
    } else if (form == Form::kExtract) {
      sink.write(options.extract(imagePath, member, last, disksImage));
    }
    // Called for a disk whose header couldn't be read as well, so the callback has to look at
    // `headerRead`.
    if (options.listed) options.listed(last);
  }
  // The findings about the file as a whole.
  std::vector<Finding> fileFindings =
      fileCheck.isImage
          ? chainFindings(disksImage, disks > 0 ? &last : nullptr)
          : std::vector<Finding>{notAnImageFinding(fileCheck.why, fileCheck.looksLike)};
  if (options.fileChanged && options.fileChanged()) {
    // Put first, ahead of the findings about the chain, but still after those of the disks, which
    // are already in `findings`.
    fileFindings.insert(fileFindings.begin(), fileChangedFinding());
  }
  findings.insert(findings.end(), fileFindings.begin(), fileFindings.end());
  // Set for every form, including those that don't print the findings.
  outcome->findings = static_cast<int>(findings.size());
  std::vector<ReaderVerdict> verdicts;
  // Asked for only after the loop, when each disk has been added to the tally. Without a tally the
  // list stays empty, and the loops over it below write nothing.
  if (tallied) verdicts = compat.finish(disksImage, disks);
  if (form == Form::kJson) {
    Json all = Json::array();
    for (const Finding& finding : findings) all.push_back(findingJson(finding));
    // Closes the "disks" array opened before the loop, then the document.
    sink.write("],\"findings\":" + dumped(all) +
               (options.compat && tallied ? ",\"readers\":" + dumped(readersJson(verdicts)) : "") +
               "}\n");
  } else if (form == Form::kCheck) {
    for (const Finding& finding : findings) {
      sink.write(findingLine(imagePath, member, finding, options.json));
    }
  } else if (!fileCheck.isImage) {
    // The text and the brief form said it in their first line.
  } else if (form == Form::kBrief) {
    // Only the findings about the file get lines of their own here; those of a disk are left to
    // its brief line.
    for (const Finding& finding : fileFindings) {
      sink.write(findingLine(imagePath, member, finding, false));
    }
    for (const ReaderVerdict& verdict : verdicts) {
      if (verdict.acceptance != Acceptance::kAccepts) {
        sink.write(shown + ": " + readerWords(verdict) + "\n");
      }
    }
  } else if (form == Form::kText) {
    if (!fileFindings.empty()) sink.write("\n");
    for (const Finding& finding : fileFindings) {
      sink.write("finding " + codeAndMessage(finding) + "\n");
    }
    sink.write(readersText(verdicts, options.compat));
  }
}

}  // namespace

bool writeListing(std::FILE* out, d88::D88Image& image, const std::string& imagePath,
                  const ListingOptions& options, ImageOutcome* outcome, int* error) {
  Sink sink(out);
  writeListingTo(sink, image, imagePath, options, outcome);
  *error = sink.finish();
  // Write errors surface only here, when the sink is finished, so a failed write doesn't stop the
  // inspection and the outcome is filled even when this returns false.
  return *error == 0;
}

std::string listingText(d88::D88Image& image, const std::string& imagePath,
                        const ListingOptions& options, ImageOutcome* outcome) {
  std::string text;
  Sink sink(&text);
  writeListingTo(sink, image, imagePath, options, outcome);
  return text;
}

std::string fileFindingText(const std::string& imagePath, const Finding& finding,
                            const ListingOptions& options) {
  const std::string& member = options.member;
  const Json entry = findingJson(finding);
  switch (formOf(options)) {
    case Form::kText:
      return (options.separated ? "\n" : "") + shownName(imagePath, member) + ": finding " +
             codeAndMessage(finding) + "\n";
    case Form::kBrief:
    case Form::kExtract:
      return findingLine(imagePath, member, finding, false);
    case Form::kCheck: {
      if (!options.json) return findingLine(imagePath, member, finding, false);
      Json line = imageJson(imagePath, member);
      // Merges the finding's fields into the object that names the image, giving one flat object
      // per line instead of a document.
      line.update(entry);
      return dumped(line) + "\n";
    }
    case Form::kJson: {
      Json document = {{"version", kJsonVersion}};
      document.update(imageJson(imagePath, member));
      document["diskCount"] = 0;
      document["disks"] = Json::array();
      document["findings"] = Json::array({entry});
      return dumped(document) + "\n";
    }
    case Form::kNothing:
      break;
  }
  return "";
}

namespace {

// A document about an input that holds no disk, with `more` after the image's
// names.
std::string diskFreeDocument(const std::string& imagePath, const std::string& member,
                             const Json& more) {
  Json document = {{"version", kJsonVersion}};
  document.update(imageJson(imagePath, member));
  // Merged before the three fields below are set, so `more` can't replace the empty disks and
  // findings.
  document.update(more);
  document["diskCount"] = 0;
  document["disks"] = Json::array();
  document["findings"] = Json::array();
  return dumped(document) + "\n";
}

}  // namespace

std::string skippedMemberText(const std::string& imagePath, const std::string& why,
                              const ListingOptions& options) {
  const Form form = formOf(options);
  // The reason goes under "skipped" and the findings stay empty, so a program can tell a skipped
  // member from a damaged one.
  if (form == Form::kJson) return diskFreeDocument(imagePath, options.member, {{"skipped", why}});
  if (form != Form::kText && form != Form::kBrief) return "";
  return (options.separated && form == Form::kText ? "\n" : "") + escapedPath(imagePath) +
         ": skipped: " + escapedText(options.member) + " (" + why + ")\n";
}

std::string emptyArchiveText(const std::string& imagePath, const ListingOptions& options) {
  const Form form = formOf(options);
  // The member is passed as empty whatever `options.member` holds, since the document is about the
  // archive itself.
  if (form == Form::kJson) return diskFreeDocument(imagePath, "", Json::object());
  if (form != Form::kText && form != Form::kBrief) return "";
  return (options.separated && form == Form::kText ? "\n" : "") + escapedPath(imagePath) +
         ": no member\n";
}

bool countsUnlistedFiles(const ListingOptions& options) {
  const Form form = formOf(options);
  return form == Form::kText || form == Form::kBrief;
}

std::string unlistedFilesText(const std::string& folderPath, const UnlistedFiles& unlisted,
                              const ListingOptions& options) {
  if (!countsUnlistedFiles(options)) return "";
  std::vector<std::string> parts;
  if (unlisted.notImages > 0) {
    parts.push_back(counted(unlisted.notImages, "file that is no D88 image or archive",
                            "files that are no D88 image or archive"));
  }
  if (unlisted.links > 0) {
    parts.push_back(counted(unlisted.links, "symbolic link", "symbolic links"));
  }
  if (unlisted.specials > 0) {
    parts.push_back(counted(unlisted.specials, "special file", "special files"));
  }
  if (parts.empty()) return "";
  std::string line = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // The last part is joined by "and", those before it by a comma: of three parts, i = 1 gets ",
    // " and i = 2 gets " and ". With two parts only "and" is used, and with one the loop doesn't
    // run.
    line += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return (options.separated && formOf(options) == Form::kText ? "\n" : "") +
         escapedPath(folderPath) + ": " + line + ", not listed\n";
}

std::string notReadFileText(const std::string& path, const char* what,
                            const ListingOptions& options) {
  if (formOf(options) != Form::kJson) return "";
  return diskFreeDocument(path, "", {{"skipped", what}});
}
