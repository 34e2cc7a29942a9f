// d88info [options] IMAGE...: shows which disks each D88 image file holds,
// what their headers and tracks say, where the file and its headers
// disagree, whether d88cut would recognise each disk as the system disk and
// which of the sectors it would cut are missing, and fingerprints that tell
// whether two images hold the same disk. Reads the images only and writes
// no file.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/image_file_check.h"
#include "info/archive_listing.h"
#include "info/file_stamp.h"
#include "info/listing.h"
#include "info/platform.h"
#include "info/progress.h"
#include "options.h"
#include "text/escaped_text.h"
#include "text/unicode_text.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFindings = 3;  // --check: a disk or file has a finding

// Images up to this size are read into memory whole, in one read, so that
// the passes over them (the walks, the runs, the hashes) don't go back to
// the file; larger ones are read as the passes go.
constexpr std::int64_t kInMemoryLimit = std::int64_t{16} << 20;

// Progress is shown once the images have taken this long.
constexpr auto kProgressDelay = std::chrono::seconds(1);

// The usage line, made from the options' table.
std::string usage() {
  std::string line = "Usage: d88info";
  for (const CommandOption<Options>& option : kInfoOptions) {
    if (option.flag == &Options::help || option.flag == &Options::version) continue;
    line += " [";
    if (*option.shortName != '\0') line += std::string(option.shortName) + "|";
    line += std::string(option.longName) + "]";
  }
  return line + " IMAGE...\n";
}

constexpr char kHelp[] =
    "Lists the disks of each D88 image file IMAGE: each disk's file offset, name,\n"
    "media type, size field, write protection, tracks and layout, fingerprints,\n"
    "every place where the file and its headers disagree, whether d88cut\n"
    "recognises it as the system disk (and why not), and for a system disk how\n"
    "many bytes of each output its sectors supply, naming every sector missing\n"
    "or short. An IMAGE that is an archive or a compressed file (ZIP, 7-Zip, LHA,\n"
    "RAR, tar, gzip, xz, bzip2) has each disk image in it listed as IMAGE:MEMBER.\n"
    "\n";

// Reads the command line into `options`; false, with a message on standard
// error, when it isn't one.
bool parseCommandLine(const std::vector<std::string>& args, Options* options) {
  bool optionsEnded = false;
  for (std::size_t index = 1; index < args.size(); ++index) {
    const std::string& arg = args[index];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options->imagePaths.push_back(arg.c_str());
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (const CommandOption<Options>* option = findOption(kInfoOptions, arg)) {
      options->*option->flag = true;
    } else {
      writeText(stderr, "d88info: unknown option " + arg + "\n");
      return false;
    }
  }
  return options->help || options->version || !options->imagePaths.empty();
}

// Says that standard output could not be written, for the errno `error`;
// the exit status.
int outputFailure(int error) {
  std::fprintf(stderr, "d88info: cannot write to standard output: %s\n", std::strerror(error));
  return kExitFailure;
}

// Writes `text` to standard output for --help or --version; the exit status.
int printOnly(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return outputFailure(errno != 0 ? errno : EIO);
  }
  return 0;
}

// An image opened for listing, from `memory` when it is small enough.
struct OpenedImage {
  std::unique_ptr<d88::D88Image> image = std::make_unique<d88::D88Image>();
  std::vector<std::uint8_t> memory;
  bool opened = false;
  FileStamp stamp;  // taken before the file was opened
  // For an archive or a compressed file: what it looks like, and its
  // members, read from `memory` when the file is there.
  const d88::FileSignature* archiveKind = nullptr;
  std::unique_ptr<ImageArchive> archive;
};

// Opens the file open in `opened` as an archive when it is no D88 image
// and looks like one.
void openArchive(OpenedImage& opened, const char* path) {
  opened.archiveKind = archiveSignature(*opened.image);
  if (opened.archiveKind == nullptr) return;
  if (d88::checkImageFile(*opened.image).isImage) {
    opened.archiveKind = nullptr;
    return;
  }
  opened.archive = std::make_unique<ImageArchive>();
  if (opened.image->fileMemory() != nullptr) {
    opened.archive->openMemory(opened.memory.data(), opened.memory.size(), path);
  } else {
    opened.archive->openFile(path);
  }
}

OpenedImage openImage(const char* path) {
  OpenedImage result;
  d88::D88Image& image = *result.image;
  result.stamp = fileStamp(path);
  result.opened = image.open(path);
  const std::int64_t size = image.fileSize();
  if (!result.opened) return result;
  if (size <= kInMemoryLimit) {
    result.memory.resize(static_cast<std::size_t>(size));
    const int got = image.readFileBytes(0, result.memory.data(), static_cast<int>(size));
    // A file that changed meanwhile is read as the passes go.
    if (got == size) image.openBytes(result.memory.data(), result.memory.size());
  }
  openArchive(result, path);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that has gone (`d88info ... | head -1`) is a write error.
  ignoreBrokenPipes();
  // UTF-8 on Windows too, so that the images are opened and named right
  // whatever the ANSI code page; they live until the process ends.
  static const std::vector<std::string> args = commandLineArguments(argc, argv);
  Options options;
  if (!parseCommandLine(args, &options)) {
    std::fputs(usage().c_str(), stderr);
    return kExitUsage;
  }
  if (options.help) return printOnly(usage() + kHelp + optionHelp(kInfoOptions));
  if (options.version) return printOnly("d88info " D88_VERSION "\n");

  ListingOptions listing;
  listing.sectors = options.sectors;
  listing.json = options.json;
  listing.map = options.map;
  listing.brief = options.brief;
  listing.check = options.check;
  listing.duplicates = options.duplicates;
  // NO_COLOR set to anything but the empty string turns colour off.
  const char* noColour = std::getenv("NO_COLOR");
  listing.colour = options.map && isTerminal(stdout) && (noColour == nullptr || *noColour == '\0');

  bool failed = false;
  int findings = 0;
  bool listed = false;
  std::vector<DiskEntry> disks;
  Progress progress(stderr, options.imagePaths.size(), isTerminal(stderr), kProgressDelay);
  // The next image is opened and read while this one is listed, on another
  // thread where there is one.
  const auto policy = std::launch::async | std::launch::deferred;
  const std::vector<const char*>& paths = options.imagePaths;
  std::future<OpenedImage> next = std::async(policy, openImage, paths[0]);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    progress.update(i);
    const char* path = paths[i];
    OpenedImage current = next.get();
    if (i + 1 < paths.size()) next = std::async(policy, openImage, paths[i + 1]);
    d88::D88Image& image = *current.image;
    if (!current.opened) {
      progress.clear();
      std::fflush(stdout);  // the error follows what was listed before it
      // Through writeText(), which shows the name right on a Windows console.
      writeText(stderr, "d88info: cannot open " + escapedPath(path) + ": " +
                            d88::openErrorText(image.openError()) + "\n");
      failed = true;
      continue;
    }
    progress.clear();
    listing.separated = listed;
    listing.fileChanged = [&] { return !(fileStamp(path) == current.stamp); };
    ImageOutcome outcome;
    int error = 0;
    const bool written = current.archive != nullptr
                             ? writeArchiveListing(stdout, *current.archive, *current.archiveKind,
                                                   path, listing, &outcome, &error)
                             : writeListing(stdout, image, path, listing, &outcome, &error);
    if (!written) {
      return outputFailure(error);
    }
    listed = true;
    findings += outcome.findings;
    disks.insert(disks.end(), outcome.disks.begin(), outcome.disks.end());
  }
  progress.clear();
  if (options.duplicates) {
    int error = 0;
    if (!writeDuplicates(stdout, disks, options.json, &error)) return outputFailure(error);
  }
  // The flush before an open error may have been the write that failed.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return outputFailure(errno != 0 ? errno : EIO);
  }
  if (failed) return kExitFailure;
  return options.check && findings > 0 ? kExitFindings : 0;
}
