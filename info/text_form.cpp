/*
 * Turns the report of one disk into indented lines of text and writes them to a Sink. The block of
 * labelled facts comes first; the files, the records of the tracks and the map follow as the
 * options ask, and only for a disk whose header was read. The facts and the file list are each
 * built as one string, while a long list of records goes out in pieces. What a track shares with
 * an earlier one is taken from the report and its records, so nothing is remembered here between
 * calls.
 */
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "d88/format.h"
#include "forms.h"
#include "inspect/disk_map.h"
#include "plan/system_disk.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace forms {

namespace {

// The width of the label column of a disk block.
constexpr int kLabelWidth = 15;
// Gaps of one output listed in the text; JSON lists them all.
constexpr std::size_t kTextGaps = 8;
// Bytes that are no text: printable ASCII as it is, the rest as \xNN.
std::string quotedBytes(const std::string& bytes) {
  std::string text;
  for (const char ch : bytes) {
    // Through unsigned char, so that a byte from 0x80 up compares as 128 to 255 even where char is
    // signed.
    const auto byte = static_cast<unsigned char>(ch);
    // The quote and the backslash are escaped as well, so that neither can be taken for the
    // closing quote or the start of an escape.
    text += byte >= 0x20 && byte < 0x7F && ch != '"' && ch != '\\' ? std::string(1, ch)
                                                                   : escapedByte(byte);
  }
  return "\"" + withSeparatedEscapes(text) + '"';
}

// The width holds for the label alone, so the value is never padded, and a label longer than the
// column would push its value right, not be cut. std::left, in contrast, stays set on `out`, which
// is why the table of outputs sets its alignment anew.
void field(std::ostringstream& out, const char* label, const std::string& value) {
  out << "  " << std::left << std::setw(kLabelWidth) << label << value << '\n';
}

std::string positionText(const d88::RunPosition& at, int n) {
  return "track " + std::to_string(at.track) + " C " + std::to_string(at.c) + " H " +
         std::to_string(at.h) + " R " + std::to_string(at.r) + " N " + std::to_string(n);
}

// A gap of N 1 with 100 bytes there reads "short (100 of 256 bytes)"; with none there it is
// "missing".
std::string gapText(const RunGap& gap) {
  const std::string where = positionText(gap.at, gap.n);
  if (gap.bytesPresent == 0) return where + " missing";
  return where + " short (" + std::to_string(gap.bytesPresent) + " of " +
         std::to_string(kSizeCodeZeroBytes << gap.n) + " bytes)";
}

// Tracks past the end of the file are counted apart from the unformatted ones and named only when
// there are some: with none formatted, 160 unformatted and 4 missing it gives "no formatted track
// (160 unformatted, 4 past the end of the file)".
std::string layoutText(const DiskGeometry& layout) {
  const std::string missing =
      layout.missingTracks > 0
          ? ", " + std::to_string(layout.missingTracks) + " past the end of the file"
          : "";
  if (layout.formattedTracks == 0) {
    return "no formatted track (" + std::to_string(layout.unformattedTracks) + " unformatted" +
           missing + ")";
  }
  return layoutShape(layout) + ", " + layout.encoding + "; " +
         std::to_string(layout.formattedTracks) + " formatted, " +
         std::to_string(layout.unformattedTracks) + " unformatted" + missing +
         (layout.inferredMedia.empty() ? "; too few tracks to tell the media"
                                       : "; laid out as " + layout.inferredMedia);
}

// A track whose records are R 1..k in order, all of one size, with data of
// that size, clean, and of one encoding, is shown on one line.
std::string regularTrackText(const DiskRecords& records, const TrackSummary& summary) {
  d88::TrackRecord first;
  int position = 0;
  // A track without records is not regular: the walk below would never run to say so.
  bool regular = summary.records > 0;
  // The walk stops at the first record that breaks the pattern.
  forEachRecord(records, summary.track, [&](const d88::TrackRecord& record) {
    if (position == 0) first = record;
    // Positions count from 0 and R from 1, so the first record has to be R 1. N is checked against
    // 7 before it is used as a shift count, and && keeps that order; a larger N could shift by
    // more bits than an int has.
    regular = record.r == position + 1 && record.n == first.n && record.n <= 7 &&
              record.dataLength == kSizeCodeZeroBytes << record.n &&
              record.dataPresent == record.dataLength &&
              !d88::format::hasDeletedMark(record.deleted) && record.status == 0 &&
              record.density == first.density && record.c == first.c && record.h == first.h &&
              record.count == first.count && summary.records == first.count;
    ++position;
    return regular;
  });
  // An empty text tells writeTrackText() to list the records one by one.
  if (!regular) return "";
  return std::to_string(summary.records) + " x " + std::to_string(first.dataLength) + " B, C " +
         std::to_string(first.c) + " H " + std::to_string(first.h) + ", R 1-" +
         std::to_string(summary.records) + " in order, " +
         (first.density == d88::format::kFmDensity ? "FM" : "MFM");
}

// Appends the record's C H R N and, in brackets, whatever is unusual about
// it, to the line of its track, which may hold 65,535 records.
void appendRecordText(std::string& text, const d88::TrackRecord& record, bool duplicate) {
  RecordLine line;
  line.put(record.c);
  line.put(' ');
  line.put(record.h);
  line.put(' ');
  line.put(record.r);
  line.put(' ');
  line.put(record.n);
  // The separator also remembers whether a bracket is open: it starts as " (" and becomes ", " at
  // the first remark, so the last test closes a bracket only where one was opened. A deleted FM
  // record with nothing else unusual ends in " (deleted, FM)".
  std::string_view separator = " (";
  const auto mark = [&](std::string_view words) {
    line.put(separator);
    line.put(words);
    separator = ", ";
  };
  // The length is shown when it isn't the one N stands for, as 512 bytes with N 1. An N above 7 is
  // cut to 7 to keep the shift in range, and its length is shown whatever it is.
  if (record.dataLength != kSizeCodeZeroBytes << std::min(record.n, 7) || record.n > 7) {
    // No words of its own: this only writes the bracket or comma that the number needs before it.
    mark("");
    line.put(record.dataLength);
    line.put(" B");
  }
  if (record.dataPresent < record.dataLength) {
    mark("short: ");
    line.put(record.dataPresent);
    line.put(" B in the file");
  }
  if (d88::format::hasDeletedMark(record.deleted)) mark("deleted");
  if (record.status != 0) {
    mark("status ");
    line.put(hexByte(record.status));
  }
  if (record.density == d88::format::kFmDensity) mark("FM");
  if (duplicate) mark("duplicate");
  if (separator == ", ") line.put(')');
  line.appendTo(text);
}

// Records listed at an earlier track: "records K to M of track T", K and M
// the first and last one's positions in that track's walk, from 1.
std::string listedRecordsText(const ListedRecords& listed) {
  // `from` counts from 0: from 4 with a count of 3 gives "records 5 to 7", and with a count of 1
  // "record 5".
  const int first = listed.from + 1;
  const std::string track = " of track " + std::to_string(listed.track);
  if (listed.count == 1) return "record " + std::to_string(first) + track;
  return "records " + std::to_string(first) + " to " + std::to_string(first + listed.count - 1) +
         track;
}

// Tries the short forms first: a track without data, one that starts where an earlier track does,
// and a regular one each end with a single write and a return. Only what is left is listed record
// by record.
void writeTrackText(Sink& sink, const DiskRecords& records, const TrackSummary& summary) {
  // Room for the widest int: 10 characters before it, 11 of its own, 2 after it and the terminator
  // make 24.
  char head[32];
  std::snprintf(head, sizeof head, "    track %3d: ", summary.track);
  std::string out = head;
  if (!summary.formatted()) {
    out += summary.state == TrackState::kMissing ? "missing: past the end of the file\n"
                                                 : "unformatted\n";
    sink.write(out);
    return;
  }
  // A run of records is listed once, at the first track that starts there.
  if (summary.sameAs >= 0) {
    out += "the records of track " + std::to_string(summary.sameAs) + " (the same offset)\n";
    sink.write(out);
    return;
  }
  // Records that the track counts but the file no longer holds. The regular form and the full list
  // both end with this.
  const std::string lost =
      summary.missingRecords() > 0
          ? "; " + counted(summary.missingRecords(), "more record", "more records") +
                " counted, past the end of the file"
          : "";
  const std::string regular = regularTrackText(records, summary);
  if (!regular.empty()) {
    sink.write(out + regular + lost + '\n');
    return;
  }
  // The line of a track of 65,535 records is written a piece at a time.
  // Records that an earlier track's line lists are named, not repeated.
  std::string text = out + counted(summary.records, "record", "records") + ":";
  const char* separator = " ";
  // Called after each item. Emptying the text doesn't end the line: the next piece goes on with ",
  // " where the last one stopped, and the newline comes only after the final item.
  const auto written = [&] {
    separator = ", ";
    if (text.size() >= kLinePieceBytes) {
      sink.write(text);
      text.clear();
    }
  };
  // The first function gets the records to be written out, with `repeated` set for those marked as
  // duplicates; the second gets a stretch of records to be named by its earlier track. Both share
  // `separator`, so the two kinds can follow each other in any order.
  forEachListed(
      records, summary.track,
      [&](const d88::TrackRecord& record, bool repeated) {
        text += separator;
        appendRecordText(text, record, repeated);
        written();
      },
      [&](const ListedRecords& listed) {
        text += separator;
        text += listedRecordsText(listed);
        written();
      });
  text += lost;
  text += '\n';
  sink.write(text);
}

// With a null `fileKnown` the block has no line about dat files at all; otherwise a disk without a
// phrase still gets a line, the one of kNotKnown.
std::string diskText(const DiskReport& disk, const std::vector<KnownAs>* fileKnown) {
  std::ostringstream out;
  out << "\ndisk " << disk.index << '\n';
  if (disk.raw) {
    // A raw image has no header: its identifiers and media follow from
    // its geometry.
    field(out, "format", d88::rawImageText(*disk.raw) + "; identifiers implied");
    field(out, "media type", mediaText(disk.mediaType) + ", implied");
  } else {
    field(out, "file offset", std::to_string(disk.fileOffset));
    // The block ends here, and writeDiskText() adds no further section to such a disk.
    if (!disk.headerRead) {
      field(out, "header", "can't be read");
      return out.str();
    }
    field(out, "name", quotedText(disk.nameBytes));
    field(out, "media type", mediaText(disk.mediaType));
    field(out, "size field", std::to_string(disk.sizeField));
    field(out, "write protect", disk.writeProtected ? "yes" : "no");
  }
  field(out, "tracks",
        std::to_string(disk.presentTracks) + " present" +
            (disk.unusedEntries > 0
                 ? ", " + counted(disk.unusedEntries, "unused entry", "unused entries") +
                       " at the disk's end"
                 : ""));
  field(out, "layout", layoutText(disk.layout));
  if (disk.systemDisk) {
    field(out, "system disk", "yes");
    out << "  output   supplied         sectors not supplied\n";
    for (const OutputVerdict& output : disk.outputs) {
      // Alignment stays set on the stream but widths don't, so each row switches to left for the
      // name, back to right for the numbers, and gives every width again.
      out << "  " << std::left << std::setw(7) << output.name << std::right << std::setw(7)
          << output.supplied << " of " << std::setw(5) << output.length;
      // The first gap is set off by spaces as a column of its own, the others by semicolons. Of 11
      // gaps, 8 are written and then "; 3 more".
      for (std::size_t i = 0; i < output.gaps.size() && i < kTextGaps; ++i) {
        out << (i == 0 ? "   " : "; ") << gapText(output.gaps[i]);
      }
      if (output.gaps.size() > kTextGaps) out << "; " << output.gaps.size() - kTextGaps << " more";
      // Read errors continue the list of gaps, or start the column when there are none.
      if (output.readErrorSectors > 0) {
        out << (output.gaps.empty() ? "   " : "; ")
            << counted(output.readErrorSectors, "sector", "sectors") << " with a read-error status";
      }
      out << '\n';
    }
  } else {
    // Built with its length, so the label is taken whole and no terminator is looked for.
    const std::string expected(systemDiskLabel, kSystemDiskLabelSize);
    std::string why;
    if (disk.systemDiskReason == "no-boot-sector") {
      // One reason covers two cases, and whether the report has a track 0 tells them apart.
      why = findTrack(disk, 0) == nullptr ? "no: there is no track 0, so no boot sector"
                                          : "no: track 0 has no 256-byte sector C 0 H 0 R 1 N 1";
      // Negative when there is no R 1 of another size to mention.
      if (disk.bootSectorOtherN >= 0) {
        why += " (its R 1 has N " + std::to_string(disk.bootSectorOtherN) + ")";
      }
    } else if (disk.systemDiskReason == "boot-sector-short") {
      why = "no: the boot sector has fewer than 18 bytes";
    } else {
      // Any reason other than the two above ends up here.
      why = "no: the boot sector's label differs";
    }
    field(out, "system disk", why);
    // Without a boot sector there is no label to set against the wanted one.
    if (disk.systemDiskReason != "no-boot-sector") {
      field(out, "  label found", quotedBytes(disk.bootLabelBytes));
      field(out, "  label wanted", quotedBytes(expected));
    }
  }
  field(out, "crc32", disk.fingerprint.crc32);
  field(out, "sha1", disk.fingerprint.sha1);
  field(out, "content",
        disk.fingerprint.contentSha256.empty() ? "none: no track is formatted"
                                               : disk.fingerprint.contentSha256 + " (sha256)");
  if (fileKnown != nullptr && disk.headerRead) {
    const std::vector<std::string> phrases = knownPhrases(*fileKnown, disk);
    if (phrases.empty()) field(out, "known", kNotKnown);
    for (const std::string& phrase : phrases) field(out, "known as", phrase);
  }
  for (const Finding& finding : disk.findings) {
    field(out, "finding", codeAndMessage(finding));
  }
  return out.str();
}

// "track 3 R 1-9, track 4 R 1".
std::string runsText(const std::vector<SectorRun>& runs) {
  std::string text;
  for (const SectorRun& run : runs) {
    // The last R is r + count - 1: R 1 with a count of 9 is "R 1-9", and a run of one sector has
    // no range.
    text += (text.empty() ? "track " : ", track ") + std::to_string(run.track) + " R " +
            std::to_string(run.r) +
            (run.count > 1 ? "-" + std::to_string(run.r + run.count - 1) : "");
  }
  return text.empty() ? "no sectors" : text;
}

// "0x3000": a machine address as the machines' manuals write them.
std::string addressText(int address) {
  char text[16];
  // Padded to four digits but never cut: the buffer holds "0x", the eight digits of a 32-bit value
  // and the terminator.
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(address));
  return text;
}

// The file system's line and a line for each file.
std::string filesText(const DiskReport& disk) {
  if (!disk.files) return "  file system    none recognised\n";
  const FileSystem& fileSystem = disk.files->fileSystem;
  std::ostringstream out;
  field(out, "file system",
        fileSystem.kind + ", label " + quotedText(fileSystem.labelBytes) + ", " +
            counted(static_cast<std::int64_t>(fileSystem.files.size()), "file", "files") + ", " +
            std::to_string(fileSystem.freeBytes) + " bytes free");
  for (const std::string& damage : fileSystem.damage) field(out, "  damage", damage);
  // facts[i] belongs to files[i], so both lists have to keep the same order and length.
  for (std::size_t i = 0; i < fileSystem.files.size(); ++i) {
    const DiskFile& file = fileSystem.files[i];
    const FileFacts& facts = disk.files->facts[i];
    out << "    " << utf8FromShiftJis(file.shownBytes) << ": " << file.size << " bytes"
        << (file.attributes.empty() ? "" : ", " + file.attributes)
        << (file.modified.empty() ? "" : ", " + file.modified);
    // Tests whether there is an address, not its value, so address 0 is still shown, as 0x0000.
    if (file.loadAddress) out << ", load " << addressText(*file.loadAddress);
    if (file.runAddress) out << ", run " << addressText(*file.runAddress);
    out << ", sha1 " << facts.sha1 << ", " << runsText(file.sectors);
    if (facts.missingBytes > 0)
      out << "; " << facts.missingBytes << " bytes missing, read as zeros";
    for (const std::string& damage : file.damage) out << "; " << damage;
    out << '\n';
  }
  return out.str();
}

}  // namespace

// `disk.records` has to be set for a disk whose header was read when the sectors are asked for, as
// it is dereferenced without a test.
void writeDiskText(Sink& sink, const DiskReport& disk, const ListingOptions& options,
                   const std::vector<KnownAs>* fileKnown) {
  sink.write(diskText(disk, fileKnown));
  if (options.files && disk.headerRead) sink.write(filesText(disk));
  if (options.sectors && disk.headerRead) {
    sink.write("  records of each present track, in file order (C H R N)\n");
    // The loop moves on by whole runs: `end` is the index after the run that begins at `t` and
    // must lie beyond `t`, or the loop would not advance. Five tracks sharing one start make end -
    // t 5 and one line; a track alone goes to writeTrackText().
    for (std::size_t t = 0; t < disk.tracks.size();) {
      const std::size_t end = sharedStartRunEnd(disk.tracks, t);
      if (end - t > 1) {
        // Tracks that all start where one earlier track starts: one line.
        char head[64];
        // The track numbers come from the report's entries, not from the indexes `t` and `end`.
        std::snprintf(head, sizeof head, "    tracks %3d to %3d (%zu): ", disk.tracks[t].track,
                      disk.tracks[end - 1].track, end - t);
        sink.write(head + std::string("the records of track ") +
                   std::to_string(disk.tracks[t].sameAs) + " (the same offset)\n");
      } else {
        writeTrackText(sink, *disk.records, disk.tracks[t]);
      }
      t = end;
    }
  }
  if (options.map && disk.headerRead) {
    for (const std::string& row : diskMapRows(disk, options.colour)) {
      sink.write("  " + row + "\n");
    }
  }
}

}  // namespace forms
