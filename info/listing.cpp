#include "info/listing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iomanip>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <vector>

#include "d88/format.h"
#include "d88/image_file_check.h"
#include "inspect/disk_map.h"
#include "inspect/disk_report.h"
#include "inspect/findings.h"
#include "plan/system_disk.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"
#include "text/unicode_text.h"

namespace {

// Keys in the order they are set, the order of the text listing.
using Json = nlohmann::ordered_json;

constexpr int kJsonVersion = 6;
// The width of the label column of a disk block.
constexpr int kLabelWidth = 15;
// Gaps of one output listed in the text; JSON lists them all.
constexpr std::size_t kTextGaps = 8;
// A long line of records goes to the output in pieces of about this size.
constexpr std::size_t kLinePieceBytes = 64 << 10;

// Writes to a stream, remembering the first failure, or to a string. A
// Windows console is written through the console API (writeText()), so
// that it shows the names whatever its code page.
class Sink {
 public:
  explicit Sink(std::FILE* file) : file(file) {}
  explicit Sink(std::string* text) : text(text) {}
  void write(const std::string& more) {
    if (text != nullptr) {
      *text += more;
    } else if (error == 0 && !writeText(file, more)) {
      error = errno != 0 ? errno : EIO;
    }
  }
  int finish() {
    if (file != nullptr && error == 0 && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
      error = errno != 0 ? errno : EIO;
    }
    return error;
  }

 private:
  std::FILE* file = nullptr;
  std::string* text = nullptr;
  int error = 0;
};

std::string hexByte(int value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << value;
  return text.str();
}

std::string mediaText(int mediaType) {
  const std::string name = d88::format::mediaTypeName(mediaType);
  return name.empty() ? hexByte(mediaType) : name + " (" + hexByte(mediaType) + ")";
}

// Decoded text, escaped as utf8FromShiftJis() does, with the double quote
// escaped too so that it can be quoted.
std::string quotedText(const std::string& bytes) {
  std::string text;
  for (const char ch : utf8FromShiftJis(bytes)) {
    text += ch == '"' ? escapedByte(static_cast<unsigned char>(ch)) : std::string(1, ch);
  }
  return "\"" + withSeparatedEscapes(text) + '"';
}

// A path in JSON: as it is when it is UTF-8 (JSON escapes what it must),
// otherwise escaped as the text forms show it.
Json pathJson(const std::string& path) { return isValidUtf8(path) ? path : escapedText(path); }

// Bytes that are no text: printable ASCII as it is, the rest as \xNN.
std::string quotedBytes(const std::string& bytes) {
  std::string text;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    text += byte >= 0x20 && byte < 0x7F && ch != '"' && ch != '\\' ? std::string(1, ch)
                                                                   : escapedByte(byte);
  }
  return "\"" + withSeparatedEscapes(text) + '"';
}

void field(std::ostringstream& out, const char* label, const std::string& value) {
  out << "  " << std::left << std::setw(kLabelWidth) << label << value << '\n';
}

std::string positionText(const d88::RunPosition& at, int n) {
  return "track " + std::to_string(at.track) + " C " + std::to_string(at.c) + " H " +
         std::to_string(at.h) + " R " + std::to_string(at.r) + " N " + std::to_string(n);
}

std::string gapText(const RunGap& gap) {
  const std::string where = positionText(gap.at, gap.n);
  if (gap.bytesPresent == 0) return where + " missing";
  return where + " short (" + std::to_string(gap.bytesPresent) + " of " +
         std::to_string(kSizeCodeZeroBytes << gap.n) + " bytes)";
}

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
         std::to_string(layout.unformattedTracks) + " unformatted" + missing + "; laid out as " +
         layout.inferredMedia;
}

// A track whose records are R 1..k in order, all of one size, with data of
// that size, clean, and of one encoding, is shown on one line.
std::string regularTrackText(const DiskRecords& records, const TrackSummary& summary) {
  d88::TrackRecord first;
  int position = 0;
  bool regular = summary.records > 0;
  // The walk stops at the first record that breaks the pattern.
  forEachRecord(records, summary.track, [&](const d88::TrackRecord& record) {
    if (position == 0) first = record;
    regular = record.r == position + 1 && record.n == first.n && record.n <= 7 &&
              record.dataLength == kSizeCodeZeroBytes << record.n &&
              record.dataPresent == record.dataLength &&
              !d88::format::hasDeletedMark(record.deleted) && record.status == 0 &&
              record.density == first.density && record.c == first.c && record.h == first.h &&
              record.count == first.count && summary.records == first.count;
    ++position;
    return regular;
  });
  if (!regular) return "";
  return std::to_string(summary.records) + " x " + std::to_string(first.dataLength) + " B, C " +
         std::to_string(first.c) + " H " + std::to_string(first.h) + ", R 1-" +
         std::to_string(summary.records) + " in order, " +
         (first.density == d88::format::kFmDensity ? "FM" : "MFM");
}

// A record's text or JSON, built in a buffer of its own and then appended
// to its track's line whole; what doesn't fit is dropped, though the longest
// is well under its size.
class RecordLine {
 public:
  void put(char c) {
    if (at != std::end(bytes)) *at++ = c;
  }
  void put(std::string_view text) {
    const auto room = static_cast<std::size_t>(std::end(bytes) - at);
    at = std::copy_n(text.begin(), std::min(text.size(), room), at);
  }
  void put(int value) { at = std::to_chars(at, std::end(bytes), value).ptr; }
  void appendTo(std::string& text) const {
    text.append(bytes, static_cast<std::size_t>(at - bytes));
  }

 private:
  char bytes[256];
  char* at = bytes;
};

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
  std::string_view separator = " (";
  const auto mark = [&](std::string_view words) {
    line.put(separator);
    line.put(words);
    separator = ", ";
  };
  if (record.dataLength != kSizeCodeZeroBytes << std::min(record.n, 7) || record.n > 7) {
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
  const int first = listed.from + 1;
  const std::string track = " of track " + std::to_string(listed.track);
  if (listed.count == 1) return "record " + std::to_string(first) + track;
  return "records " + std::to_string(first) + " to " + std::to_string(first + listed.count - 1) +
         track;
}

void writeTrackText(Sink& sink, const DiskRecords& records, const TrackSummary& summary) {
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
  const auto written = [&] {
    separator = ", ";
    if (text.size() >= kLinePieceBytes) {
      sink.write(text);
      text.clear();
    }
  };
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

std::string diskText(const DiskReport& disk) {
  std::ostringstream out;
  out << "\ndisk " << disk.index << '\n';
  field(out, "file offset", std::to_string(disk.fileOffset));
  if (!disk.headerRead) {
    field(out, "header", "can't be read");
    return out.str();
  }
  field(out, "name", quotedText(disk.nameBytes));
  field(out, "media type", mediaText(disk.mediaType));
  field(out, "size field", std::to_string(disk.sizeField));
  field(out, "write protect", disk.writeProtected ? "yes" : "no");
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
      out << "  " << std::left << std::setw(7) << output.name << std::right << std::setw(7)
          << output.supplied << " of " << std::setw(5) << output.length;
      for (std::size_t i = 0; i < output.gaps.size() && i < kTextGaps; ++i) {
        out << (i == 0 ? "   " : "; ") << gapText(output.gaps[i]);
      }
      if (output.gaps.size() > kTextGaps) out << "; " << output.gaps.size() - kTextGaps << " more";
      if (output.readErrorSectors > 0) {
        out << (output.gaps.empty() ? "   " : "; ")
            << counted(output.readErrorSectors, "sector", "sectors") << " with a read-error status";
      }
      out << '\n';
    }
  } else {
    const std::string expected(systemDiskLabel, kSystemDiskLabelSize);
    std::string why;
    if (disk.systemDiskReason == "no-boot-sector") {
      why = findTrack(disk, 0) == nullptr ? "no: there is no track 0, so no boot sector"
                                          : "no: track 0 has no 256-byte sector C 0 H 0 R 1 N 1";
      if (disk.bootSectorOtherN >= 0) {
        why += " (its R 1 has N " + std::to_string(disk.bootSectorOtherN) + ")";
      }
    } else if (disk.systemDiskReason == "boot-sector-short") {
      why = "no: the boot sector has fewer than 18 bytes";
    } else {
      why = "no: the boot sector's label differs";
    }
    field(out, "system disk", why);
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
  for (const Finding& finding : disk.findings) {
    field(out, "finding", finding.code + ": " + finding.message);
  }
  return out.str();
}

std::string systemText(const DiskReport& disk) {
  if (!disk.systemDisk) return "not the system disk";
  return disk.cutsCompletely() ? "system disk, cuts completely" : "system disk, cuts incompletely";
}

// The brief form: one line per disk.
std::string diskLine(const std::string& shown, const DiskReport& disk) {
  std::string line = shown + ": disk " + std::to_string(disk.index) + ": ";
  if (!disk.headerRead) return line + "the header can't be read\n";
  const std::string& inferred = disk.layout.inferredMedia;
  const std::string& content = disk.fingerprint.contentSha256;
  return line + mediaText(disk.mediaType) + (inferred.empty() ? "" : ", laid out as " + inferred) +
         ", " + counted(disk.layout.formattedTracks, "formatted track", "formatted tracks") + ", " +
         counted(static_cast<std::int64_t>(disk.findings.size()), "finding", "findings") + ", " +
         systemText(disk) + (content.empty() ? ", no content" : ", content " + content) +
         ", name " + quotedText(disk.nameBytes) + "\n";
}

Json bytesJson(const std::string& bytes) {
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Json gapJson(const RunGap& gap) {
  return {{"track", gap.at.track},
          {"c", gap.at.c},
          {"h", gap.at.h},
          {"r", gap.at.r},
          {"n", gap.n},
          {"state", gap.bytesPresent == 0 ? "missing" : "short"},
          {"bytesPresent", gap.bytesPresent}};
}

Json diskJson(const DiskReport& disk) {
  Json json = {
      {"index", disk.index}, {"fileOffset", disk.fileOffset}, {"headerRead", disk.headerRead}};
  if (!disk.headerRead) return json;
  const std::string media = d88::format::mediaTypeName(disk.mediaType);
  json["name"] = withSeparatedEscapes(utf8FromShiftJis(disk.nameBytes));
  json["nameBytes"] = bytesJson(disk.nameBytes);
  json["mediaType"] = disk.mediaType;
  json["media"] = media.empty() ? Json(nullptr) : Json(media);
  json["sizeField"] = disk.sizeField;
  json["writeProtected"] = disk.writeProtected;
  json["presentTracks"] = disk.presentTracks;
  json["unusedEntries"] = disk.unusedEntries;
  const DiskGeometry& layout = disk.layout;
  json["layout"] = {
      {"cylinders", layout.cylinders},
      {"heads", layout.heads},
      {"sectorsPerTrack", layout.sectorsPerTrack},
      {"sectorBytes", layout.sectorBytes},
      {"encoding", layout.encoding.empty() ? Json(nullptr) : Json(layout.encoding)},
      {"formattedTracks", layout.formattedTracks},
      {"unformattedTracks", layout.unformattedTracks},
      {"missingTracks", layout.missingTracks},
      {"inferredMedia", layout.inferredMedia.empty() ? Json(nullptr) : Json(layout.inferredMedia)}};
  json["systemDisk"] = disk.systemDisk;
  if (!disk.systemDisk) {
    json["systemDiskReason"] = disk.systemDiskReason;
    json["bootLabelBytes"] = bytesJson(disk.bootLabelBytes);
  }
  json["crc32"] = disk.fingerprint.crc32;
  json["sha1"] = disk.fingerprint.sha1;
  json["contentSha256"] =
      disk.fingerprint.contentSha256.empty() ? Json(nullptr) : Json(disk.fingerprint.contentSha256);
  json["findingCount"] = disk.findings.size();
  json["cutsCompletely"] = disk.cutsCompletely();
  json["outputs"] = Json::array();
  for (const OutputVerdict& output : disk.outputs) {
    Json entry = {{"name", output.name}, {"length", output.length}, {"supplied", output.supplied}};
    entry["firstMissing"] = output.gaps.empty() ? Json(nullptr) : gapJson(output.gaps.front());
    entry["gaps"] = Json::array();
    for (const RunGap& gap : output.gaps) entry["gaps"].push_back(gapJson(gap));
    entry["readErrorSectors"] = output.readErrorSectors;
    json["outputs"].push_back(entry);
  }
  return json;
}

std::string dumped(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One track's records, written one at a time: a track may hold 65,535.
void writeTrackJson(Sink& sink, const DiskRecords& records, const TrackSummary& summary) {
  const char* state = summary.state == TrackState::kFormatted     ? "formatted"
                      : summary.state == TrackState::kUnformatted ? "unformatted"
                                                                  : "missing";
  sink.write("{\"track\":" + std::to_string(summary.track) + ",\"state\":\"" + state + "\"" +
             (summary.missingRecords() > 0
                  ? ",\"missingRecords\":" + std::to_string(summary.missingRecords())
                  : "") +
             (summary.sameAs >= 0 ? ",\"sameAs\":" + std::to_string(summary.sameAs) : "") +
             ",\"sectors\":[");
  // A run of records is listed once, at the first track that starts there.
  if (summary.sameAs >= 0) {
    sink.write("]}");
    return;
  }
  // The sectors go to the output in pieces, as a track's text line does.
  std::string json;
  const char* separator = "";
  const auto written = [&] {
    separator = ",";
    if (json.size() >= kLinePieceBytes) {
      sink.write(json);
      json.clear();
    }
  };
  forEachListed(
      records, summary.track,
      [&](const d88::TrackRecord& record, bool) {
        // Numbers and a truth value only, so the object is written as it
        // is, without a JSON value built and dumped for each of 65,535
        // records.
        RecordLine line;
        line.put(separator);
        line.put("{\"c\":");
        line.put(record.c);
        line.put(",\"h\":");
        line.put(record.h);
        line.put(",\"r\":");
        line.put(record.r);
        line.put(",\"n\":");
        line.put(record.n);
        line.put(",\"dataLength\":");
        line.put(record.dataLength);
        line.put(",\"density\":");
        line.put(record.density);
        line.put(d88::format::hasDeletedMark(record.deleted) ? ",\"deleted\":true"
                                                             : ",\"deleted\":false");
        line.put(",\"status\":");
        line.put(record.status);
        line.put('}');
        line.appendTo(json);
        written();
      },
      [&](const ListedRecords& listed) {
        // Records that an earlier track lists: where they are in its walk.
        RecordLine line;
        line.put(separator);
        line.put("{\"recordsOfTrack\":");
        line.put(listed.track);
        line.put(",\"from\":");
        line.put(listed.from);
        line.put(",\"count\":");
        line.put(listed.count);
        line.put('}');
        line.appendTo(json);
        written();
      });
  json += "]}";
  sink.write(json);
}

Json findingJson(const Finding& finding) {
  Json json = {{"code", finding.code}};
  if (finding.disk >= 0) json["disk"] = finding.disk;
  if (finding.track >= 0) {
    json["track"] = finding.track;
    json["tracks"] = {finding.track, finding.lastTrack};
    json["count"] = finding.trackCount;
  }
  json["message"] = finding.message;
  if (finding.code == "not-an-image") {
    json["looksLike"] = finding.looksLike.empty() ? Json(nullptr) : Json(finding.looksLike);
  }
  return json;
}

// How an image is named in the text forms: its path, and for a member of
// an archive, ARCHIVE:MEMBER; both escaped.
std::string shownName(const std::string& imagePath, const std::string& member) {
  return member.empty() ? escapedPath(imagePath)
                        : escapedPath(imagePath) + ":" + escapedText(member);
}

// The document's "image" and, for a member of an archive, its "member" and
// "memberBytes", the name's bytes, which tell apart names that "member"
// shows alike (a name that isn't UTF-8 is shown escaped there).
Json imageJson(const std::string& imagePath, const std::string& member) {
  Json json = {{"image", pathJson(imagePath)}};
  if (!member.empty()) {
    json["member"] = pathJson(member);
    json["memberBytes"] = bytesJson(member);
  }
  return json;
}

// The check form: a finding per line, in text or as a JSON object.
std::string findingLine(const std::string& imagePath, const std::string& member,
                        const Finding& finding, bool json) {
  if (json) {
    Json line = imageJson(imagePath, member);
    line.update(findingJson(finding));
    return dumped(line) + "\n";
  }
  std::string text = shownName(imagePath, member) + ": ";
  if (finding.disk >= 0) text += "disk " + std::to_string(finding.disk) + ": ";
  return text + finding.code + ": " + finding.message + "\n";
}

void writeDiskJson(Sink& sink, const DiskReport& disk, const ListingOptions& options) {
  Json json = diskJson(disk);
  if (options.map && disk.headerRead) json["map"] = diskMapRows(disk, false);
  std::string text = dumped(json);
  if (!options.sectors || !disk.headerRead) {
    sink.write(text);
    return;
  }
  text.pop_back();  // the closing brace: the tracks follow, one at a time
  sink.write(text + ",\"tracks\":[");
  for (std::size_t t = 0; t < disk.tracks.size(); ++t) {
    if (t > 0) sink.write(",");
    writeTrackJson(sink, *disk.records, disk.tracks[t]);
  }
  sink.write("]}");
}

void writeDiskText(Sink& sink, const DiskReport& disk, const ListingOptions& options) {
  sink.write(diskText(disk));
  if (options.sectors && disk.headerRead) {
    sink.write("  records of each present track, in file order (C H R N)\n");
    for (const TrackSummary& track : disk.tracks) writeTrackText(sink, *disk.records, track);
  }
  if (options.map && disk.headerRead) {
    for (const std::string& row : diskMapRows(disk, options.colour)) {
      sink.write("  " + row + "\n");
    }
  }
}

// The form of one image's listing.
enum class Form {
  kText,    // the aligned text, with the records and the map if asked
  kBrief,   // a line per disk, then the findings about the file as a whole
  kJson,    // one document on one line
  kCheck,   // only the findings, a line each (text or JSON)
  kNothing  // the groups of duplicates come after all images
};

Form formOf(const ListingOptions& options) {
  if (options.duplicates) return Form::kNothing;
  if (options.check) return Form::kCheck;
  if (options.json) return Form::kJson;
  return options.brief ? Form::kBrief : Form::kText;
}

void writeListingTo(Sink& sink, d88::D88Image& image, const std::string& imagePath,
                    const ListingOptions& options, ImageOutcome* outcome) {
  *outcome = ImageOutcome{};
  const Form form = formOf(options);
  // The brief JSON document is the document without the records and map.
  ListingOptions jsonOptions = options;
  if (options.brief) jsonOptions.sectors = jsonOptions.map = false;
  // A file that holds no disk is said to be so, once, instead of being
  // listed as a damaged disk.
  const d88::ImageFileCheck fileCheck = d88::checkImageFile(image);
  const int disks = fileCheck.isImage ? image.diskCount() : 0;
  const std::string& member = options.member;
  const std::string shown = shownName(imagePath, member);
  if (form == Form::kJson) {
    const std::string names = dumped(imageJson(imagePath, member));
    sink.write("{\"version\":" + std::to_string(kJsonVersion) + "," +
               names.substr(1, names.size() - 2) + ",\"diskCount\":" + std::to_string(disks) +
               ",\"disks\":[");
  } else if ((form == Form::kText || form == Form::kBrief) && !fileCheck.isImage) {
    sink.write((options.separated && form == Form::kText ? "\n" : "") + shown +
               ": not a D88 image: " + fileCheck.why + "\n");
  } else if (form == Form::kText) {
    sink.write((options.separated ? "\n" : "") + shown + ": " + counted(disks, "disk", "disks") +
               "\n");
  } else if (form == Form::kBrief && disks == 0) {
    sink.write(shown + ": no disk\n");
  }
  std::vector<Finding> findings;
  DiskReport last;
  for (int index = 0; index < disks; ++index) {
    last = inspectDisk(image, index);
    findings.insert(findings.end(), last.findings.begin(), last.findings.end());
    if (last.headerRead) {
      outcome->disks.push_back(
          {imagePath, index, last.nameBytes, last.fingerprint.contentSha256, member});
    }
    if (form == Form::kJson) {
      if (index > 0) sink.write(",");
      writeDiskJson(sink, last, jsonOptions);
    } else if (form == Form::kBrief) {
      sink.write(diskLine(shown, last));
    } else if (form == Form::kText) {
      writeDiskText(sink, last, options);
    }
    if (options.listed) options.listed(last);
  }
  // The findings about the file as a whole.
  std::vector<Finding> fileFindings =
      fileCheck.isImage
          ? chainFindings(image, disks > 0 ? &last : nullptr)
          : std::vector<Finding>{notAnImageFinding(fileCheck.why, fileCheck.looksLike)};
  if (options.fileChanged && options.fileChanged()) {
    fileFindings.insert(fileFindings.begin(), fileChangedFinding());
  }
  findings.insert(findings.end(), fileFindings.begin(), fileFindings.end());
  outcome->findings = static_cast<int>(findings.size());
  if (form == Form::kJson) {
    Json all = Json::array();
    for (const Finding& finding : findings) all.push_back(findingJson(finding));
    sink.write("],\"findings\":" + dumped(all) + "}\n");
  } else if (form == Form::kCheck) {
    for (const Finding& finding : findings) {
      sink.write(findingLine(imagePath, member, finding, options.json));
    }
  } else if (!fileCheck.isImage) {
    // The text and the brief form said it in their first line.
  } else if (form == Form::kBrief) {
    for (const Finding& finding : fileFindings) {
      sink.write(findingLine(imagePath, member, finding, false));
    }
  } else if (form == Form::kText && !fileFindings.empty()) {
    sink.write("\n");
    for (const Finding& finding : fileFindings) {
      sink.write("finding " + finding.code + ": " + finding.message + "\n");
    }
  }
}

}  // namespace

bool writeListing(std::FILE* out, d88::D88Image& image, const std::string& imagePath,
                  const ListingOptions& options, ImageOutcome* outcome, int* error) {
  Sink sink(out);
  writeListingTo(sink, image, imagePath, options, outcome);
  *error = sink.finish();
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
             finding.code + ": " + finding.message + "\n";
    case Form::kBrief:
      return findingLine(imagePath, member, finding, false);
    case Form::kCheck: {
      if (!options.json) return findingLine(imagePath, member, finding, false);
      Json line = imageJson(imagePath, member);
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
  if (form == Form::kJson) return diskFreeDocument(imagePath, options.member, {{"skipped", why}});
  if (form != Form::kText && form != Form::kBrief) return "";
  return (options.separated && form == Form::kText ? "\n" : "") + escapedPath(imagePath) +
         ": skipped: " + escapedText(options.member) + " (" + why + ")\n";
}

std::string emptyArchiveText(const std::string& imagePath, const ListingOptions& options) {
  const Form form = formOf(options);
  if (form == Form::kJson) return diskFreeDocument(imagePath, "", Json::object());
  if (form != Form::kText && form != Form::kBrief) return "";
  return (options.separated && form == Form::kText ? "\n" : "") + escapedPath(imagePath) +
         ": no member\n";
}

bool writeDuplicates(std::FILE* out, const std::vector<DiskEntry>& disks, bool json, int* error) {
  // Groups in the order of their first disk.
  std::vector<std::vector<const DiskEntry*>> groups;
  std::map<std::string, std::size_t> groupOf;
  for (const DiskEntry& disk : disks) {
    if (disk.contentSha256.empty()) continue;  // nothing on it to be the same
    const auto [at, added] = groupOf.emplace(disk.contentSha256, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(&disk);
  }
  Sink sink(out);
  Json all = Json::array();
  int shown = 0;
  for (const auto& group : groups) {
    if (group.size() < 2) continue;
    ++shown;
    Json members = Json::array();
    if (!json) {
      sink.write(std::to_string(group.size()) + " disks hold the content " +
                 group.front()->contentSha256 + ":\n");
    }
    for (const DiskEntry* disk : group) {
      if (json) {
        Json entry = imageJson(disk->image, disk->member);
        entry["disk"] = disk->disk;
        entry["name"] = withSeparatedEscapes(utf8FromShiftJis(disk->nameBytes));
        entry["nameBytes"] = bytesJson(disk->nameBytes);
        members.push_back(entry);
      } else {
        sink.write("  " + shownName(disk->image, disk->member) + ": disk " +
                   std::to_string(disk->disk) + ", name " + quotedText(disk->nameBytes) + "\n");
      }
    }
    if (json) all.push_back({{"contentSha256", group.front()->contentSha256}, {"disks", members}});
  }
  if (json) {
    sink.write(
        dumped(Json{{"version", kJsonVersion}, {"diskCount", disks.size()}, {"duplicates", all}}) +
        "\n");
  } else if (shown == 0) {
    sink.write("no two of the " + std::to_string(disks.size()) + " disks hold the same content\n");
  }
  *error = sink.finish();
  return *error == 0;
}
