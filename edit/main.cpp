// d88edit COMMAND ...: writes new D88 files from the disks of others, never
// over an input. `split IMAGE -d DIR` writes each disk of IMAGE to a file of
// its own; `join IMAGE... -o OUT` writes the disks of the IMAGEs, in order,
// as one chain; `merge DUMP... -o OUT` writes the best image several dumps
// of one make (merge.h); `set IMAGE -o OUT` writes IMAGE with a disk's write
// protection, name or media byte changed; `repair IMAGE -o OUT` writes it
// with its structure mended (repair.h), each change said. Every file is
// written in the canonical layout (d88/d88_writer.h) and whole
// (output/whole_file.h).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "d88/d88_image.h"
#include "d88/d88_writer.h"
#include "d88/format.h"
#include "d88/image_file_check.h"
#include "d88/raw_export.h"
#include "d88/raw_image.h"
#include "edit/merge.h"
#include "edit/repair.h"
#include "output/safe_name.h"
#include "output/whole_file.h"
#include "text/command_option.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"
#include "text/unicode_text.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMostDisks = 64;

struct Request {
  bool help = false;
  bool version = false;
  bool force = false;
  std::string output;  // -o
  std::string folder;  // -d
  // set: what is given of --disk, --protect, --name and --media.
  std::string disk, protect, name, media;
  bool nameGiven = false;
  std::string geometry;  // --geometry, as given
  bool lossy = false;
  bool json = false;
  std::string command;
  std::vector<std::string> images;
};

inline constexpr CommandOption<Request> kEditOptions[] = {
    {"-o", "--output", nullptr, "join, merge, set, repair, export, import: the file to write",
     &Request::output, "OUT"},
    {"-d", "--directory", nullptr, "split: the folder to write the disks' files into",
     &Request::folder, "DIR"},
    {"", "--disk", nullptr, "set: only disk N (0 to 63), not every disk; export: disk N",
     &Request::disk, "N"},
    {"", "--protect", nullptr, "set: write protection on or off", &Request::protect, "on|off"},
    {"", "--name", nullptr, "set, import: the disk's name, stored in Shift_JIS, 16 bytes at most",
     &Request::name, "TEXT"},
    {"", "--media", nullptr, "set, import: the media byte, 2D, 2DD, 2HD, 1D or 1DD",
     &Request::media, "TYPE"},
    {"", "--geometry", nullptr,
     "export, import: the raw image's cylinders/heads/sectors per track/bytes per sector",
     &Request::geometry, "C/H/S/BYTES"},
    {"", "--lossy", &Request::lossy, "export: write the raw image though it loses something"},
    {"", "--json", &Request::json, "repair: the changes as one JSON document"},
    {"", "--force", &Request::force, "replace files that are there"},
    {"-h", "--help", &Request::help, "show this help"},
    {"", "--version", &Request::version, "show the version"},
};

constexpr char kUsage[] =
    "Usage: d88edit split IMAGE -d DIR [--force]\n"
    "       d88edit join IMAGE... -o OUT [--force]\n"
    "       d88edit merge DUMP... -o OUT [--force]\n"
    "       d88edit set IMAGE -o OUT [--disk N] [--protect on|off] [--name TEXT]\n"
    "                   [--media 2D|2DD|2HD|1D|1DD] [--force]\n"
    "       d88edit repair IMAGE -o OUT [--json] [--force]\n"
    "       d88edit export IMAGE -o OUT [--disk N] [--geometry C/H/S/BYTES] [--lossy] [--force]\n"
    "       d88edit import RAW -o OUT [--geometry C/H/S/BYTES] [--media TYPE] [--name TEXT]\n"
    "                   [--force]\n";

constexpr char kHelp[] =
    "Writes new D88 image files from the disks of others, never over an IMAGE:\n"
    "  split  each disk of IMAGE to a file of its own in DIR, named from the\n"
    "         image, the disk's index and its name: game-0-SYSTEM.d88\n"
    "  join   the disks of the IMAGEs, in order, as one file OUT (at most 64)\n"
    "  merge  the best of several dumps of one image as OUT: for each record a\n"
    "         copy read cleanly, the one most dumps agree on, a line per track\n"
    "         saying which dump each record came from\n"
    "  set    IMAGE as OUT with every disk's (or disk N's) write protection,\n"
    "         name or media byte changed, a line for each change\n"
    "  repair IMAGE as OUT with its structure mended (size fields, header,\n"
    "         track table, counts, bytes on no track), a line for each change;\n"
    "         sector IDs, data, statuses and deleted marks are kept, and with\n"
    "         no change OUT holds IMAGE's bytes\n"
    "  export a disk of IMAGE as a raw sector image OUT (its sectors one after\n"
    "         another), refused with what it would lose unless --lossy\n"
    "  import a raw sector image RAW as the D88 disk of its sectors, OUT\n"
    "Each file is written whole and in the canonical layout (a 688-byte header,\n"
    "the tracks in order, true sizes and counts), its records as the reader\n"
    "reads them; a line says where a disk's bytes were laid out anew. A raw\n"
    "sector image is read as its one disk. A file already there is left alone\n"
    "unless --force.\n"
    "\n";

bool say(std::FILE* stream, const std::string& line) { return writeText(stream, line); }

void error(const std::string& line) {
  std::fflush(stdout);
  say(stderr, "d88edit: " + line + "\n");
}

// Reads the command line; false, said, when it isn't one.
bool parseCommandLine(const std::vector<std::string>& args, Request* request) {
  bool optionsEnded = false;
  for (std::size_t index = 1; index < args.size(); ++index) {
    const std::string& arg = args[index];
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const CommandOption<Request>* option = findOption(kEditOptions, arg.substr(0, equals));
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      (request->command.empty() ? request->command : request->images.emplace_back()) = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (option != nullptr && option->flag != nullptr && equals == std::string::npos) {
      request->*option->flag = true;
    } else if (option != nullptr && option->value != nullptr) {
      if (equals == std::string::npos && index + 1 == args.size()) {
        error(arg + " wants a value: " + option->shown());
        return false;
      }
      request->*option->value =
          equals != std::string::npos ? arg.substr(equals + 1) : args[++index];
      // An empty name is a name: the field cleared.
      if (option->value == &Request::name) request->nameGiven = true;
    } else {
      error("unknown option " + escapedText(arg));
      return false;
    }
  }
  if (request->help || request->version) return true;
  if (request->command == "split") {
    if (request->images.size() != 1 || request->folder.empty() || !request->output.empty()) {
      error("split takes one IMAGE and -d DIR");
      return false;
    }
  } else if (request->command == "join") {
    if (request->images.empty() || request->output.empty() || !request->folder.empty()) {
      error("join takes IMAGE... and -o OUT");
      return false;
    }
  } else if (request->command == "merge") {
    if (request->images.size() < 2 || request->output.empty() || !request->folder.empty()) {
      error("merge takes two or more DUMPs and -o OUT");
      return false;
    }
  } else if (request->command == "set") {
    if (request->images.size() != 1 || request->output.empty() || !request->folder.empty()) {
      error("set takes one IMAGE and -o OUT");
      return false;
    }
    if (request->protect.empty() && request->name.empty() && request->media.empty() &&
        !request->nameGiven) {
      error("set takes at least one of --protect, --name and --media");
      return false;
    }
  } else if (request->command == "repair") {
    if (request->images.size() != 1 || request->output.empty() || !request->folder.empty()) {
      error("repair takes one IMAGE and -o OUT");
      return false;
    }
  } else if (request->command == "export" || request->command == "import") {
    if (request->images.size() != 1 || request->output.empty() || !request->folder.empty()) {
      error(request->command + " takes one " + (request->command == "export" ? "IMAGE" : "RAW") +
            " and -o OUT");
      return false;
    }
  } else {
    error(request->command.empty() ? "no command given"
                                   : "unknown command " + escapedText(request->command));
    return false;
  }
  return true;
}

// An input image, opened: a D88 file, or a raw sector image read as the
// D88 disk of its sectors.
class InputImage {
 public:
  // Opens the image at `path`; false, said, when it can't be read or holds
  // no disk.
  bool open(const std::string& path) {
    path_ = path;
    if (!file_.open(path.c_str())) {
      error("cannot open " + escapedPath(path) + ": " + d88::openErrorText(file_.openError()));
      return false;
    }
    const d88::ImageFileCheck check = d88::checkImageFile(file_, nullptr);
    if (!check.isImage) {
      error(escapedPath(path) + ": not a D88 image: " + check.why);
      return false;
    }
    raw_ = check.raw.has_value();
    if (raw_ && !d88::openRawImage(file_, *check.raw, &rawBytes_, &rawDisk_)) {
      error(escapedPath(path) + ": it can't be read in full");
      return false;
    }
    if (image().diskCount() == 0) {
      error(escapedPath(path) + ": no disk in it");
      return false;
    }
    return true;
  }

  int diskCount() { return image().diskCount(); }

  // Whether the file is a raw sector image, read as the D88 disk of its
  // sectors.
  bool raw() const { return raw_; }

  // The disks, for a caller that reads one itself.
  d88::D88Image& disks() { return image(); }

  // Disk `index` as the writer takes it, and `*stored`, its bytes as the
  // file holds them (empty for a raw image's disk, which is always laid out
  // anew); false, said, when its header can't be read.
  bool readDisk(int index, d88::DiskToWrite* disk, std::vector<std::uint8_t>* stored) {
    stored->clear();
    if (!d88::readDiskToWrite(image(), index, disk)) {
      error(escapedPath(path_) + ": disk " + std::to_string(index) + "'s header can't be read");
      return false;
    }
    const std::int64_t extent = image().diskExtent();
    if (!raw_ && extent > 0 && extent <= kMostCompared) {
      stored->resize(static_cast<std::size_t>(extent));
      const int got = image().readFileBytes(image().diskFileOffset(index), stored->data(),
                                            static_cast<int>(stored->size()));
      stored->resize(static_cast<std::size_t>(std::max(got, 0)));
    }
    return true;
  }

 private:
  // Disks larger than this are said to be laid out anew without comparing.
  static constexpr std::int64_t kMostCompared = std::int64_t{1} << 30;

  d88::D88Image& image() { return raw_ ? rawDisk_ : file_; }

  std::string path_;
  d88::D88Image file_;
  bool raw_ = false;
  std::vector<std::uint8_t> rawBytes_;
  d88::D88Image rawDisk_;
};

// Writes `bytes` to `path`, refusing the inputs; false, said, when it can't.
bool writeOutput(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::string>& inputs, bool force) {
  for (const std::string& input : inputs) {
    std::error_code notComparable;
    if (std::filesystem::equivalent(std::filesystem::u8path(path), std::filesystem::u8path(input),
                                    notComparable)) {
      error("cannot write " + escapedPath(path) + ": it is an image being read");
      return false;
    }
  }
  const WholeFileResult result = writeWholeFile(path, bytes.data(), bytes.size(),
                                                WholeFileRules{inputs.front().c_str(), force});
  if (result.written()) return true;
  error("cannot write " + escapedPath(path) + ": " + result.reason +
        (result.outcome == WholeFileOutcome::kExists ? " (--force replaces it)" : ""));
  return false;
}

// The words of a line for a disk written anew: empty when its bytes are
// those the image holds.
std::string rewritten(const std::vector<std::uint8_t>& stored,
                      const std::vector<std::uint8_t>& bytes) {
  return stored == bytes ? "" : " (laid out anew in the canonical layout)";
}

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
  // One disk at a time: the memory a split takes is that of one disk.
  for (int index = 0; index < image.diskCount(); ++index) {
    d88::DiskToWrite disk;
    std::vector<std::uint8_t> stored;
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
    const std::optional<std::vector<std::uint8_t>> bytes = d88::writeD88({disk}, &why);
    if (!bytes) {
      error(escapedPath(path) + " disk " + std::to_string(index) + ": " + why);
      failed = true;
      continue;
    }
    if (!writeOutput(out, *bytes, request.images, request.force)) {
      failed = true;
      continue;
    }
    say(stdout, escapedPath(path) + " disk " + std::to_string(index) + " -> " + escapedPath(out) +
                    rewritten(stored, *bytes) + "\n");
  }
  return failed ? kExitFailure : 0;
}

// The media byte that `name` names ("2HD"), or none.
std::optional<std::uint8_t> mediaByte(const std::string& name) {
  for (const int media : {d88::format::kMedia2D, d88::format::kMedia2DD, d88::format::kMedia2HD,
                          d88::format::kMedia1D, d88::format::kMedia1DD}) {
    if (name == d88::format::mediaTypeName(media)) return static_cast<std::uint8_t>(media);
  }
  return std::nullopt;
}

// A byte as "0xB0".
std::string hexByteText(int value) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", value & 0xFF);
  return hex;
}

std::string mediaWords(int media) {
  const std::string name = d88::format::mediaTypeName(media);
  const std::string hex = hexByteText(media);
  return name.empty() ? hex : name + " (" + hex + ")";
}

std::string nameWords(const std::string& bytes) { return "\"" + utf8FromShiftJis(bytes) + "\""; }

// The values the options give, read and checked before an image is.
struct Values {
  std::optional<bool> protect;
  std::optional<std::uint8_t> media;
  std::optional<std::string> name;  // as Shift_JIS bytes
  int disk = -1;                    // none given
  std::optional<d88::RawGeometry> geometry;
};

// Reads `request`'s values into `*values`; false, said, with `*status` the
// exit status, when one is none the option takes.
bool readValues(const Request& request, Values* values, int* status) {
  *status = kExitUsage;
  if (!request.protect.empty()) {
    if (request.protect != "on" && request.protect != "off") {
      error("--protect takes on or off, not " + escapedText(request.protect));
      return false;
    }
    values->protect = request.protect == "on";
  }
  if (!request.media.empty()) {
    values->media = mediaByte(request.media);
    if (!values->media) {
      error("--media takes 2D, 2DD, 2HD, 1D or 1DD, not " + escapedText(request.media));
      return false;
    }
  }
  if (!request.disk.empty()) {
    const bool digits = request.disk.size() <= 2 &&
                        request.disk.find_first_not_of("0123456789") == std::string::npos;
    values->disk = digits ? std::stoi(request.disk) : -1;
    if (values->disk < 0 || values->disk > 63) {
      error("--disk takes the index of a disk, 0 to 63, not " + escapedText(request.disk));
      return false;
    }
  }
  if (!request.geometry.empty()) {
    values->geometry = d88::parseGeometry(request.geometry);
    if (!values->geometry) {
      error(
          "--geometry takes C/H/S/BYTES, cylinders/heads/sectors per track/bytes per sector "
          "(40/2/16/256, say), not " +
          escapedText(request.geometry));
      return false;
    }
  }
  *status = kExitFailure;
  if (request.nameGiven) {
    values->name = shiftJisFromUtf8(request.name);
    if (!values->name) {
      error("the name " + escapedText(request.name) + " can't be written in Shift_JIS");
      return false;
    }
    if (values->name->size() > static_cast<std::size_t>(d88::format::kNameSize) ||
        values->name->find('\0') != std::string::npos) {
      error("the name " + escapedText(request.name) + " takes " +
            std::to_string(values->name->size()) +
            " bytes in Shift_JIS; a disk's name has 16 at most, and no zero byte");
      return false;
    }
  }
  return true;
}

int set(const Request& request) {
  Values values;
  int status = 0;
  if (!readValues(request, &values, &status)) return status;
  const std::optional<bool>& protect = values.protect;
  const std::optional<std::uint8_t>& media = values.media;
  const std::optional<std::string>& name = values.name;
  const int only = values.disk;

  const std::string& path = request.images.front();
  InputImage image;
  if (!image.open(path)) return kExitFailure;
  if (only >= image.diskCount()) {
    error(escapedPath(path) + " has no disk " + std::to_string(only));
    return kExitFailure;
  }
  std::vector<d88::DiskToWrite> disks(static_cast<std::size_t>(image.diskCount()));
  std::vector<std::uint8_t> stored;
  for (int index = 0; index < image.diskCount(); ++index) {
    std::vector<std::uint8_t> bytes;
    if (!image.readDisk(index, &disks[static_cast<std::size_t>(index)], &bytes)) {
      return kExitFailure;
    }
    stored.insert(stored.end(), bytes.begin(), bytes.end());
  }
  // Whether the layout alone changes the bytes: the disks as they are,
  // written.
  std::string why;
  const std::optional<std::vector<std::uint8_t>> unchanged = d88::writeD88(disks, &why);
  if (!unchanged) {
    error(why);
    return kExitFailure;
  }
  const std::string out = escapedPath(request.output);
  std::vector<std::string> changes;
  for (int index = 0; index < image.diskCount(); ++index) {
    if (only >= 0 && index != only) continue;
    d88::DiskToWrite& disk = disks[static_cast<std::size_t>(index)];
    const std::string which = out + " disk " + std::to_string(index) + ": ";
    if (protect && *protect != disk.writeProtected) {
      changes.push_back(which + "write protection " + (*protect ? "on" : "off") + ", was " +
                        (disk.writeProtected ? "on" : "off"));
      disk.writeProtected = *protect;
    }
    if (media && *media != disk.media) {
      changes.push_back(which + "media " + mediaWords(*media) + ", was " + mediaWords(disk.media));
      disk.media = *media;
    }
    const std::string oldName(reinterpret_cast<const char*>(disk.name.data()));
    if (name && *name != oldName) {
      changes.push_back(which + "name " + nameWords(*name) + ", was " + nameWords(oldName));
      disk.name.fill(0);
      std::copy(name->begin(), name->end(), disk.name.begin());
    }
  }
  const std::optional<std::vector<std::uint8_t>> bytes = d88::writeD88(disks, &why);
  if (!bytes) {
    error(why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, *bytes, request.images, request.force)) return kExitFailure;
  for (const std::string& change : changes) say(stdout, change + "\n");
  if (*unchanged != stored) say(stdout, out + ": laid out anew in the canonical layout\n");
  if (changes.empty()) say(stdout, out + ": nothing to change\n");
  return 0;
}

int exportRaw(const Request& request) {
  Values values;
  int status = 0;
  if (!readValues(request, &values, &status)) return status;
  const std::string& path = request.images.front();
  InputImage image;
  if (!image.open(path)) return kExitFailure;
  if (values.disk < 0 && image.diskCount() > 1) {
    error(escapedPath(path) + " holds " + std::to_string(image.diskCount()) +
          " disks: say which with --disk N");
    return kExitFailure;
  }
  const int index = std::max(values.disk, 0);
  const std::string which = escapedPath(path) + " disk " + std::to_string(index);
  if (index >= image.diskCount() || !image.disks().selectDisk(index)) {
    error(escapedPath(path) + " has no disk " + std::to_string(index));
    return kExitFailure;
  }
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
  if (!check.isImage) {
    error(escapedPath(path) + ": not a raw sector image: " + check.why);
    return kExitFailure;
  }
  if (!check.raw) {
    error(escapedPath(path) + ": a D88 image, not a raw sector image (join copies its disks)");
    return kExitFailure;
  }
  std::vector<std::uint8_t> storage;
  d88::D88Image disk;
  d88::DiskToWrite toWrite;
  if (!d88::openRawImage(file, *check.raw, &storage, &disk) ||
      !d88::readDiskToWrite(disk, 0, &toWrite)) {
    error(escapedPath(path) + ": it can't be read in full");
    return kExitFailure;
  }
  if (values.media) toWrite.media = *values.media;
  if (values.name) std::copy(values.name->begin(), values.name->end(), toWrite.name.begin());
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes = d88::writeD88({toWrite}, &why);
  if (!bytes) {
    error(why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, *bytes, request.images, request.force)) return kExitFailure;
  say(stdout, escapedPath(request.output) + ": " + escapedPath(path) + " as the D88 disk of its " +
                  d88::rawImageText(*check.raw) + ", media " + mediaWords(toWrite.media) + "\n");
  return 0;
}

// The words of `change`'s line: "OUT disk 0 track 5: " and its message.
std::string changeLine(const std::string& out, const RepairChange& change) {
  std::string line = out;
  if (change.disk >= 0) line += " disk " + std::to_string(change.disk);
  if (change.track >= 0) line += " track " + std::to_string(change.track);
  return line + ": " + change.message;
}

int repairImage(const Request& request) {
  const std::string& path = request.images.front();
  InputImage opened;
  if (!opened.open(path)) return kExitFailure;
  if (opened.raw()) {
    error(escapedPath(path) + ": a raw sector image has no D88 layout to mend (import makes one)");
    return kExitFailure;
  }
  d88::D88Image& image = opened.disks();
  if (image.fileSize() > (std::int64_t{1} << 31) - 1) {
    error(escapedPath(path) + ": repair reads images of under 2 GiB");
    return kExitFailure;
  }
  std::vector<std::uint8_t> input(static_cast<std::size_t>(image.fileSize()));
  if (image.readFileBytes(0, input.data(), static_cast<int>(input.size())) !=
      static_cast<int>(input.size())) {
    error(escapedPath(path) + ": it can't be read in full");
    return kExitFailure;
  }
  // Read from memory from here on: the file once, its bytes in place.
  d88::D88Image held;
  held.openBytes(input.data(), input.size());
  std::vector<std::uint8_t> bytes;
  std::vector<RepairChange> changes;
  std::string why;
  if (!repairFile(held, input.data(), input.size(), &bytes, &changes, &why)) {
    error(escapedPath(path) + ": " + why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, bytes, request.images, request.force)) return kExitFailure;
  if (request.json) {
    // The document around the changes' JSON, as d88info writes its own:
    // the paths as given, on one line.
    const nlohmann::ordered_json paths = {{"image", path}, {"output", request.output}};
    std::string document =
        paths.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    document.pop_back();
    say(stdout, document + ",\"changes\":" + changesJson(changes) + "}\n");
    return 0;
  }
  const std::string out = escapedPath(request.output);
  for (const RepairChange& change : changes) say(stdout, changeLine(out, change) + "\n");
  say(stdout, out + ": " +
                  (changes.empty() ? "nothing to change: the bytes of " + escapedPath(path)
                                   : std::to_string(changes.size()) +
                                         (changes.size() == 1 ? " change" : " changes")) +
                  "\n");
  return 0;
}

// "R 1-4, 6, 9-16": the R of records, runs of consecutive ones joined.
std::string recordsText(const std::vector<int>& rs) {
  std::string text;
  for (std::size_t i = 0; i < rs.size();) {
    std::size_t end = i + 1;
    while (end < rs.size() && rs[end] == rs[end - 1] + 1) ++end;
    text += (text.empty() ? "R " : ", ") + std::to_string(rs[i]) +
            (end - i > 1 ? "-" + std::to_string(rs[end - 1]) : "");
    i = end;
  }
  return text;
}

int merge(const Request& request) {
  std::vector<InputImage> images(request.images.size());
  std::vector<std::vector<d88::DiskToWrite>> dumps(request.images.size());
  std::size_t disks = 0;
  for (std::size_t d = 0; d < images.size(); ++d) {
    if (!images[d].open(request.images[d])) return kExitFailure;
    for (int index = 0; index < images[d].diskCount(); ++index) {
      std::vector<std::uint8_t> stored;
      if (!images[d].readDisk(index, &dumps[d].emplace_back(), &stored)) return kExitFailure;
    }
    disks = std::max(disks, dumps[d].size());
  }
  if (disks > kMostDisks) {
    error("the dumps hold more than the 64 disks a D88 file may chain");
    return kExitFailure;
  }
  const std::string out = escapedPath(request.output);
  std::vector<d88::DiskToWrite> merged;
  std::string lines;
  int conflicts = 0, unclean = 0;
  for (std::size_t index = 0; index < disks; ++index) {
    std::vector<const d88::DiskToWrite*> copies;
    for (const std::vector<d88::DiskToWrite>& dump : dumps) {
      copies.push_back(index < dump.size() ? &dump[index] : nullptr);
    }
    MergedDisk disk = mergeDisk(copies);
    const std::string where = out + " disk " + std::to_string(index);
    for (const MergedTrack& track : disk.tracks) {
      std::string sources;
      for (std::size_t d = 0; d < dumps.size(); ++d) {
        std::vector<int> rs;
        const std::vector<d88::RecordToWrite>& records =
            disk.disk.tracks[static_cast<std::size_t>(track.track)];
        for (std::size_t i = 0; i < track.sources.size(); ++i) {
          if (track.sources[i] == static_cast<int>(d)) rs.push_back(records[i].r);
        }
        if (!rs.empty()) {
          sources += (sources.empty() ? "" : "; ") + recordsText(rs) + " from " +
                     escapedPath(request.images[d]);
        }
      }
      lines += where + " track " + std::to_string(track.track) + ": " + sources + "\n";
    }
    for (const MergeNote& note : disk.notes) {
      const std::string record = where + " track " + std::to_string(note.track) + ", C " +
                                 std::to_string(note.c) + " H " + std::to_string(note.h) + " R " +
                                 std::to_string(note.r) + " N " + std::to_string(note.n);
      const std::string taken = escapedPath(request.images[static_cast<std::size_t>(note.taken)]);
      if (note.kind == MergeNote::Kind::kConflict) {
        ++conflicts;
        lines += record + ": the clean copies differ; " + taken + "'s taken, as " +
                 std::to_string(note.agreed) + " of the " + std::to_string(note.clean) +
                 " clean copies are\n";
      } else {
        ++unclean;
        lines += record + ": no dump holds it clean; " + taken + "'s taken (status " +
                 hexByteText(note.status) + ")\n";
      }
    }
    merged.push_back(std::move(disk.disk));
  }
  std::string why;
  const std::optional<std::vector<std::uint8_t>> file = d88::writeD88(merged, &why);
  if (!file) {
    error(why);
    return kExitFailure;
  }
  if (!writeOutput(request.output, *file, request.images, request.force)) return kExitFailure;
  say(stdout, lines + out + ": " + std::to_string(disks) + (disks == 1 ? " disk" : " disks") +
                  " from " + std::to_string(dumps.size()) + " dumps; " + std::to_string(conflicts) +
                  (conflicts == 1 ? " conflict" : " conflicts") + ", " + std::to_string(unclean) +
                  (unclean == 1 ? " record" : " records") + " no dump holds clean\n");
  return 0;
}

int join(const Request& request) {
  // The chain is made a disk at a time: its memory is the file's and one
  // disk's.
  std::vector<std::uint8_t> file;
  std::error_code unknown;
  std::uintmax_t inputs = 0;
  for (const std::string& path : request.images) {
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), unknown);
    if (!unknown) inputs += size;
  }
  file.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(inputs, std::uintmax_t{1} << 30)));
  std::size_t disks = 0;
  bool anew = false;
  for (const std::string& path : request.images) {
    InputImage image;
    if (!image.open(path)) return kExitFailure;
    for (int index = 0; index < image.diskCount(); ++index) {
      if (disks == kMostDisks) {
        error("the images hold more than the 64 disks a D88 file may chain");
        return kExitFailure;
      }
      d88::DiskToWrite disk;
      std::vector<std::uint8_t> stored;
      if (!image.readDisk(index, &disk, &stored)) return kExitFailure;
      const std::size_t start = file.size();
      std::string why;
      if (!d88::appendD88Disk(disk, disks, &file, &why)) {
        error(why);
        return kExitFailure;
      }
      anew = anew || !std::equal(file.begin() + static_cast<std::ptrdiff_t>(start), file.end(),
                                 stored.begin(), stored.end());
      ++disks;
    }
  }
  if (!writeOutput(request.output, file, request.images, request.force)) return kExitFailure;
  say(stdout, escapedPath(request.output) + ": " + std::to_string(disks) +
                  (disks == 1 ? " disk" : " disks") +
                  (anew ? " (laid out anew in the canonical layout)" : "") + "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::string> args = commandLineArguments(argc, argv);
  Request request;
  if (!parseCommandLine(args, &request)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (request.help) {
    return say(stdout, std::string(kUsage) + kHelp + optionHelp(kEditOptions)) ? 0 : kExitFailure;
  }
  if (request.version) return say(stdout, "d88edit " D88_VERSION "\n") ? 0 : kExitFailure;
  const int status = request.command == "split"    ? split(request)
                     : request.command == "join"   ? join(request)
                     : request.command == "merge"  ? merge(request)
                     : request.command == "export" ? exportRaw(request)
                     : request.command == "import" ? importRaw(request)
                     : request.command == "repair" ? repairImage(request)
                                                   : set(request);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("d88edit: cannot write to standard output\n", stderr);
    return kExitFailure;
  }
  return status;
}
