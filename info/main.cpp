// d88info [options] IMAGE...: shows which disks each D88 image file holds,
// what their headers and tracks say, where the file and its headers
// disagree, whether d88cut would recognise each disk as the system disk and
// which of the sectors it would cut are missing, and fingerprints that tell
// whether two images hold the same disk. Reads the images only; writes
// files only for --extract, into the folder it names.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "d88/image_file_check.h"
#include "forms.h"
#include "info/archive_listing.h"
#include "info/extract.h"
#include "info/file_stamp.h"
#include "info/folder_walk.h"
#include "info/listing.h"
#include "info/platform.h"
#include "info/progress.h"
#include "inspect/compare.h"
#include "inspect/dat_file.h"
#include "inspect/identify.h"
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

// The forms of a few lines per disk (--brief, --check, --duplicates) are
// made on up to this many threads at once, each image's listing whole
// before it is written; the other forms are written as they are made, with
// the next image opened meanwhile.
constexpr unsigned kMostListingThreads = 4;

// Progress is shown once the images have taken this long.
constexpr auto kProgressDelay = std::chrono::seconds(1);

// The usage line, made from the options' table.
std::string usage() {
  std::string line = "Usage: d88info";
  for (const CommandOption<Options>& option : kInfoOptions) {
    if (option.flag == &Options::help || option.flag == &Options::version) continue;
    line += " [";
    if (*option.shortName != '\0') line += std::string(option.shortName) + "|";
    line += option.shown() + "]";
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
    "A raw sector image (a disk's sectors one after another, with no header) is\n"
    "read as one disk under the identifiers its sectors' places imply, its\n"
    "geometry taken from its FAT boot sector, its size or --geometry.\n"
    "An IMAGE that is a folder is read as the files in it and in its folders,\n"
    "hidden ones too, in byte order of their paths; symbolic links in it are not\n"
    "followed, and FIFOs, sockets and devices not opened. Its files that are no D88\n"
    "image or archive, its links and special files are counted in one line for the\n"
    "folder, not listed (--check and --json list each of those files).\n"
    "\n";

// Reads the command line into `options`; false, with a message on standard
// error, when it isn't one.
bool parseCommandLine(const std::vector<std::string>& args, Options* options) {
  bool optionsEnded = false;
  bool geometryGiven = false;
  bool extractGiven = false;
  bool diskGiven = false;
  bool nearGiven = false;
  bool makeDatGiven = false;
  for (std::size_t index = 1; index < args.size(); ++index) {
    const std::string& arg = args[index];
    // "--geometry=40/2/16/256" is "--geometry 40/2/16/256".
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const CommandOption<Options>* option = findOption(kInfoOptions, name);
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options->imagePaths.push_back(arg.c_str());
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (option != nullptr && option->flag != nullptr && equals == std::string::npos) {
      options->*option->flag = true;
    } else if (option != nullptr && option->value != nullptr) {
      if (equals == std::string::npos && index + 1 == args.size()) {
        writeText(stderr, "d88info: " + arg + " wants a value: " + option->shown() + "\n");
        return false;
      }
      options->*option->value =
          equals != std::string::npos ? arg.substr(equals + 1) : args[++index];
      geometryGiven = geometryGiven || option->value == &Options::geometryText;
      extractGiven = extractGiven || option->value == &Options::extractDir;
      diskGiven = diskGiven || option->value == &Options::diskText;
      nearGiven = nearGiven || option->value == &Options::nearText;
      makeDatGiven = makeDatGiven || option->value == &Options::makeDatName;
      if (option->value == &Options::datText) options->datPaths.push_back(options->datText);
    } else {
      writeText(stderr, "d88info: unknown option " + arg + "\n");
      return false;
    }
  }
  if (geometryGiven) {
    options->geometry = d88::parseGeometry(options->geometryText);
    if (!options->geometry) {
      writeText(stderr,
                "d88info: --geometry takes C/H/S/BYTES, cylinders/heads/sectors per track/bytes "
                "per sector (40/2/16/256, say), not \"" +
                    escapedText(options->geometryText) + "\"\n");
      return false;
    }
  }
  if (extractGiven && options->extractDir.empty()) {
    writeText(stderr, "d88info: --extract wants the folder to write into: --extract DIR\n");
    return false;
  }
  if (extractGiven && (options->json || options->brief || options->check || options->duplicates ||
                       options->map || options->sectors)) {
    writeText(stderr,
              "d88info: --extract lists the files it writes and nothing else: it takes none of "
              "--json, --brief, --check, --duplicates, --map and -s\n");
    return false;
  }
  if (diskGiven) {
    // A disk index of the one image, 0 to 63; the arguments after the image
    // are the names of its files.
    const std::string& text = options->diskText;
    const bool digits = !text.empty() && text.size() <= 2 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    options->disk = digits ? std::stoi(text) : -1;
    if (!extractGiven || options->disk < 0 || options->disk > 63) {
      writeText(stderr,
                "d88info: --disk takes the index of a disk, 0 to 63, and goes with "
                "--extract: --extract DIR --disk N IMAGE [NAME...]\n");
      return false;
    }
    if (!options->imagePaths.empty()) {
      for (std::size_t i = 1; i < options->imagePaths.size(); ++i) {
        options->fileNames.push_back(options->imagePaths[i]);
      }
      options->imagePaths.resize(1);
    }
  }
  if (options->compare &&
      (extractGiven || options->brief || options->check || options->duplicates || options->map ||
       options->sectors || options->files || options->imagePaths.size() != 2)) {
    writeText(stderr,
              "d88info: --compare takes two images, A B, and none of --brief, --check, "
              "--duplicates, --map, -s, --files and --extract: --compare [--json] A B\n");
    return false;
  }
  if (nearGiven) {
    const std::string& text = options->nearText;
    const bool digits = !text.empty() && text.size() <= 3 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    options->near = digits ? std::stoi(text) : -1;
    if (!options->duplicates || options->near < 1) {
      writeText(stderr,
                "d88info: --near takes a number of records, 1 to 999, and goes with "
                "--duplicates: --duplicates --near K IMAGE...\n");
      return false;
    }
  }
  if (makeDatGiven &&
      (options->makeDatName.empty() || extractGiven || options->compare || options->json ||
       options->brief || options->check || options->duplicates || options->map ||
       options->sectors || options->files || !options->datPaths.empty())) {
    writeText(stderr,
              "d88info: --make-dat NAME writes a dat and nothing else: it takes a name and none of "
              "--json, --brief, --check, --duplicates, --map, -s, --files, --dat, --extract and "
              "--compare\n");
    return false;
  }
  if (!options->datPaths.empty() && (extractGiven || options->compare || options->duplicates)) {
    writeText(stderr,
              "d88info: --dat goes with the listings, not with --extract, --compare and "
              "--duplicates\n");
    return false;
  }
  options->makeDat = makeDatGiven;
  if (options->force && !extractGiven) {
    writeText(stderr, "d88info: --force is for --extract: it lets it replace files\n");
    return false;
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
  int openError = 0;  // as D88Image::openError() says it, when not `opened`
  FileStamp stamp;    // taken before the file was opened
  // For an archive or a compressed file: what it looks like. Its members
  // are read on the main thread, which loads libarchive.
  const d88::FileSignature* archiveKind = nullptr;
  // Opened, and neither a D88 image nor an archive, where that was asked.
  bool neither = false;
};

// What the file open in `opened` looks like when it is no D88 image and
// looks like an archive; nullptr otherwise.
const d88::FileSignature* archiveKindOf(OpenedImage& opened) {
  const d88::FileSignature* kind = archiveSignature(*opened.image);
  if (kind == nullptr || d88::checkImageFile(*opened.image).isImage) return nullptr;
  return kind;
}

// Opens `archive` on the file at `path`, open in `opened`: on its bytes in
// memory when they were read.
void openArchive(ImageArchive& archive, const OpenedImage& opened, const char* path) {
  if (opened.image->fileMemory() != nullptr) {
    archive.openMemory(opened.memory.data(), opened.memory.size(), path);
  } else {
    archive.openFile(path);
  }
}

// A file to be read, and whether it is only counted when it is neither a D88
// image nor an archive (a file found in a folder, in the forms that count
// those).
struct FileToRead {
  const char* path = nullptr;
  bool countIfNeither = false;
};

// Whether the open file is neither a D88 image (nor a raw image, of the
// geometry `given` too) nor an archive, by the same checks that decide how a
// file named is listed.
bool isNeither(OpenedImage& opened, const std::optional<d88::RawGeometry>& given) {
  return opened.archiveKind == nullptr &&
         !d88::checkImageFile(*opened.image, given ? &*given : nullptr).isImage;
}

// Opens the image at `path`, reading a small one into `memory`, whose room
// is kept from an earlier image.
OpenedImage openImage(const char* path, std::vector<std::uint8_t> memory) {
  OpenedImage result;
  d88::D88Image& image = *result.image;
  result.memory = std::move(memory);
  result.memory.clear();
  result.stamp = fileStamp(path);
  // A small file is read in one read, before the reader looks at it, and
  // the reader is opened on those bytes.
  std::unique_ptr<d88::ByteSource> file = d88::openFileSource(path, &result.openError);
  if (file == nullptr) return result;
  const std::int64_t size = file->size();
  if (size <= kInMemoryLimit) {
    result.memory.resize(static_cast<std::size_t>(size));
    const std::int64_t got = file->readAt(0, reinterpret_cast<char*>(result.memory.data()), size);
    if (got == size) {
      result.opened = image.openBytes(result.memory.data(), result.memory.size());
      if (result.opened) result.archiveKind = archiveKindOf(result);
      return result;
    }
    result.memory.clear();
  }
  // A large file, one that changed meanwhile or one that failed to read is
  // read as the passes go (and an open that fails says why).
  file.reset();
  result.opened = image.open(path);
  result.openError = image.openError();
  if (result.opened) result.archiveKind = archiveKindOf(result);
  return result;
}

// An image as a worker thread leaves it: opened, and in the forms of a few
// lines per disk, listed (unless it is an archive, or didn't open).
struct PreparedImage {
  OpenedImage opened;
  bool listed = false;
  std::string text;  // the listing, when `listed`
  ImageOutcome outcome;
};

PreparedImage prepareImage(const FileToRead& file, ListingOptions listing, bool list,
                           std::vector<std::uint8_t> memory) {
  const char* path = file.path;
  PreparedImage prepared;
  prepared.opened = openImage(path, std::move(memory));
  OpenedImage& current = prepared.opened;
  if (current.opened && file.countIfNeither) current.neither = isNeither(current, listing.geometry);
  if (!list || !current.opened || current.archiveKind != nullptr || current.neither) {
    return prepared;
  }
  const FileStamp stamp = current.stamp;
  listing.fileChanged = [path, stamp] { return !(fileStamp(path) == stamp); };
  prepared.text = listingText(*current.image, path, listing, &prepared.outcome);
  prepared.listed = true;
  return prepared;
}

// The worker threads and what they hand over: image i is prepared by one
// of them once the images before i - `ahead` are taken, and taken in order.
struct Workers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<PreparedImage>> prepared;  // by image, until taken
  // The memory of images written, for the next ones to be read into: a
  // buffer kept is faster than a new one, whose pages the system must
  // supply again.
  std::vector<std::vector<std::uint8_t>> spareMemory;
  std::size_t started = 0;  // images a worker has begun
  std::size_t taken = 0;    // images taken to be written
  std::size_t ahead = 1;
  std::size_t busy = 0;  // workers at an image now
  // While an archive is read, the workers wait: reading it lowers the
  // process's address-space limit (ScopedAddressSpaceLimit), which would
  // bound their memory too.
  bool paused = false;
  bool stopping = false;
  std::vector<std::thread> threads;

  // Stops the workers once they have finished the images they are at.
  ~Workers() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
};

void prepareImages(Workers& workers, const std::vector<FileToRead>& files,
                   const ListingOptions& listing, bool list) {
  for (;;) {
    std::size_t index = 0;
    std::vector<std::uint8_t> memory;
    {
      std::unique_lock<std::mutex> lock(workers.mutex);
      workers.changed.wait(lock, [&] {
        return workers.stopping || workers.started == files.size() ||
               (!workers.paused && workers.started < workers.taken + workers.ahead);
      });
      if (workers.stopping || workers.started == files.size()) return;
      index = workers.started++;
      ++workers.busy;
      if (!workers.spareMemory.empty()) {
        memory = std::move(workers.spareMemory.back());
        workers.spareMemory.pop_back();
      }
    }
    PreparedImage prepared = prepareImage(files[index], listing, list, std::move(memory));
    {
      const std::lock_guard<std::mutex> lock(workers.mutex);
      workers.prepared[index] = std::move(prepared);
      --workers.busy;
    }
    workers.changed.notify_all();
  }
}

// Starts `count` workers on `files`, each up to `ahead` images ahead of
// the one taken, each with its own copy of `listing`.
void startWorkers(Workers& workers, const std::vector<FileToRead>& files,
                  const ListingOptions& listing, bool list, unsigned count, std::size_t ahead) {
  workers.prepared.resize(files.size());
  workers.ahead = ahead;
  for (unsigned i = 0; i < count; ++i) {
    workers.threads.emplace_back(prepareImages, std::ref(workers), std::cref(files), listing, list);
  }
}

// Keeps the memory of an image that is done with for the images to come.
void keepMemory(Workers& workers, std::vector<std::uint8_t> memory) {
  const std::lock_guard<std::mutex> lock(workers.mutex);
  workers.spareMemory.push_back(std::move(memory));
}

// Holds the workers once they have finished the images they are at, while
// it lives.
class WorkersPaused {
 public:
  explicit WorkersPaused(Workers& workers) : workers(workers) {
    std::unique_lock<std::mutex> lock(workers.mutex);
    workers.paused = true;
    workers.changed.wait(lock, [&] { return workers.busy == 0; });
  }
  ~WorkersPaused() {
    {
      const std::lock_guard<std::mutex> lock(workers.mutex);
      workers.paused = false;
    }
    workers.changed.notify_all();
  }
  WorkersPaused(const WorkersPaused&) = delete;
  WorkersPaused& operator=(const WorkersPaused&) = delete;

 private:
  Workers& workers;
};

// What a link or special file met in a folder is, as JSON's "skipped"
// says it.
const char* notReadKind(EntryKind kind) {
  switch (kind) {
    case EntryKind::kLink:
      return "a symbolic link";
    case EntryKind::kFifo:
      return "a FIFO";
    case EntryKind::kSocket:
      return "a socket";
    default:
      return "a device";
  }
}

// Waits for image `index`, the one after the last taken, and takes it.
PreparedImage takeImage(Workers& workers, std::size_t index) {
  std::unique_lock<std::mutex> lock(workers.mutex);
  workers.changed.wait(lock, [&] { return workers.prepared[index].has_value(); });
  PreparedImage prepared = std::move(*workers.prepared[index]);
  workers.prepared[index].reset();
  workers.taken = index + 1;
  lock.unlock();
  workers.changed.notify_all();
  return prepared;
}

// The largest dat file read: MAME's own lists are some hundreds of MB.
constexpr std::int64_t kMostDatBytes = std::int64_t{1} << 30;

// The dat files named with --dat, read and indexed; null, with a message on
// standard error, when one can't be read.
std::shared_ptr<const DatIndex> readDats(const std::vector<std::string>& paths) {
  std::vector<DatFile> dats;
  for (const std::string& path : paths) {
    const std::string shown = escapedPath(path);
    int error = 0;
    const std::unique_ptr<d88::ByteSource> file = d88::openFileSource(path.c_str(), &error);
    if (file == nullptr) {
      writeText(stderr,
                "d88info: cannot open the dat " + shown + ": " + d88::openErrorText(error) + "\n");
      return nullptr;
    }
    const std::int64_t size = file->size();
    if (size > kMostDatBytes) {
      writeText(stderr, "d88info: the dat " + shown + " is larger than 1 GiB\n");
      return nullptr;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (file->readAt(0, bytes.data(), size) != size) {
      writeText(stderr, "d88info: cannot read the dat " + shown + "\n");
      return nullptr;
    }
    DatFile dat;
    dat.path = path;
    std::string why;
    if (!readDat(bytes, &dat, &why)) {
      writeText(stderr, "d88info: the dat " + shown + " can't be read: " + why + "\n");
      return nullptr;
    }
    dats.push_back(std::move(dat));
  }
  return std::make_shared<const DatIndex>(std::move(dats));
}

}  // namespace

// d88info --compare A B: the pairs of disks and their differences; 0 when
// the images hold the same content, 1 when they differ, 2 when one can't
// be read as an image.
int compareImagesNamed(const Options& options) {
  struct Side {
    OpenedImage opened;
    std::vector<std::uint8_t> rawBytes;
    d88::D88Image raw;
    d88::D88Image* disks = nullptr;
  };
  Side sides[2];
  for (int i = 0; i < 2; ++i) {
    const char* path = options.imagePaths[static_cast<std::size_t>(i)];
    Side& side = sides[i];
    side.opened = openImage(path, {});
    if (!side.opened.opened) {
      writeText(stderr, "d88info: cannot open " + escapedPath(path) + ": " +
                            d88::openErrorText(side.opened.openError) + "\n");
      return kExitUsage;
    }
    d88::D88Image& image = *side.opened.image;
    d88::ImageFileCheck check =
        d88::checkImageFile(image, options.geometry ? &*options.geometry : nullptr);
    if (check.raw && !d88::openRawImage(image, *check.raw, &side.rawBytes, &side.raw)) {
      check = {false, std::nullopt, "", "it can't be read in full"};
    }
    if (!check.isImage) {
      writeText(stderr, "d88info: " + escapedPath(path) + ": not a D88 image: " + check.why + "\n");
      return kExitUsage;
    }
    side.disks = check.raw ? &side.raw : &image;
  }
  const Comparison comparison = compareImages(*sides[0].disks, *sides[1].disks);
  const std::string a = options.imagePaths[0], b = options.imagePaths[1];
  const std::string text = options.json
                               ? forms::comparisonJson(comparison, a, b)
                               : forms::comparisonText(comparison, escapedPath(a), escapedPath(b));
  errno = 0;
  if (!writeText(stdout, text) || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return outputFailure(errno != 0 ? errno : EIO);
  }
  return comparison.sameRecords() ? 0 : kExitFailure;
}

int main(int argc, char** argv) {
  // A reader that has gone (`d88info ... | head -1`) ends the run as it
  // ends cat: by SIGPIPE, quietly, or where SIGPIPE was ignored when the
  // run started, as a write error.
  // UTF-8 on Windows too, so that the images are opened and named right
  // whatever the ANSI code page; they live until the process ends.
  static const std::vector<std::string> args = commandLineArguments(argc, argv);
  keepFreedMemory();
  Options options;
  if (!parseCommandLine(args, &options)) {
    std::fputs(usage().c_str(), stderr);
    return kExitUsage;
  }
  if (options.help) return printOnly(usage() + kHelp + optionHelp(kInfoOptions));
  if (options.version) return printOnly("d88info " D88_VERSION "\n");
  if (options.compare) return compareImagesNamed(options);

  ListingOptions& listing = options;
  if (!options.datPaths.empty()) {
    listing.dats = readDats(options.datPaths);
    if (listing.dats == nullptr) return kExitFailure;
  }
  // NO_COLOR set to anything but the empty string turns colour off.
  const char* noColour = std::getenv("NO_COLOR");
  listing.colour = options.map && isTerminal(stdout) && (noColour == nullptr || *noColour == '\0');

  // --extract writes the files of each disk's file system as the images
  // are listed.
  std::optional<Extraction> extraction;
  if (!options.extractDir.empty()) {
    extraction.emplace(options.extractDir, options.force, options.disk, options.fileNames);
    listing.files = true;
    listing.extract = [&extraction](const std::string& imagePath, const std::string& member,
                                    const DiskReport& disk, d88::D88Image& image) {
      return extraction->extractDisk(imagePath, member, disk, image);
    };
  }

  bool failed = false;
  int findings = 0;
  bool listed = false;
  std::vector<DiskEntry> disks;
  std::vector<ImageHashes> datImages;  // with --make-dat
  // libarchive, loaded at the first archive, when there is one.
  std::unique_ptr<ArchiveLibrary> archiveLibrary;
  // A folder named is read as the files below it, in its walk's order.
  const std::vector<Input> inputs = commandInputs(options.imagePaths);
  const bool counting = countsUnlistedFiles(listing);
  std::vector<FileToRead> files;
  for (const Input& input : inputs) {
    if (input.kind == Input::Kind::kNamed || input.kind == Input::Kind::kFile) {
      files.push_back({input.path.c_str(), counting && input.kind == Input::Kind::kFile});
    }
  }
  Progress progress(stderr, files.size(), isTerminal(stderr), std::chrono::steady_clock::now(),
                    kProgressDelay);
  // The forms of a few lines per disk list each image whole on a worker
  // thread, several at once; the others have the next image opened while
  // this one is listed. The listings are written in the images' order.
  // --extract too, each image's files written by the thread that lists it.
  const bool listAhead = options.brief || options.check || options.duplicates || options.makeDat ||
                         extraction.has_value();
  if (extraction) {
    for (const FileToRead& file : files) extraction->reserveImageFolder(file.path);
  }
  const unsigned threads =
      listAhead ? std::clamp(std::thread::hardware_concurrency(), 1u, kMostListingThreads) : 1;
  Workers workers;
  startWorkers(workers, files, listing, listAhead, threads, threads);
  // What the walk of the folder named last has not listed, so far.
  UnlistedFiles unlisted;
  std::size_t i = 0;  // the next of `files`
  for (const Input& input : inputs) {
    if (input.kind == Input::Kind::kFolderError) {
      progress.clear();
      std::fflush(stdout);
      writeText(stderr, "d88info: cannot open " + escapedPath(input.path) + ": " +
                            d88::openErrorText(input.error) + "\n");
      failed = true;
      continue;
    }
    if (input.kind == Input::Kind::kNotRead || input.kind == Input::Kind::kFolderEnd) {
      listing.separated = listed;
      std::string text;
      if (input.kind == Input::Kind::kNotRead) {
        ++(input.entry == EntryKind::kLink ? unlisted.links : unlisted.specials);
        text = notReadFileText(input.path, notReadKind(input.entry), listing);
      } else {
        text = unlistedFilesText(input.path, unlisted, listing);
        unlisted = UnlistedFiles{};
      }
      if (text.empty()) continue;
      progress.clear();
      errno = 0;
      if (!writeText(stdout, text) || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return outputFailure(errno != 0 ? errno : EIO);
      }
      listed = true;
      continue;
    }
    progress.update(i, std::chrono::steady_clock::now());
    const char* path = files[i].path;
    PreparedImage prepared = takeImage(workers, i);
    ++i;
    OpenedImage& current = prepared.opened;
    d88::D88Image& image = *current.image;
    if (current.neither) {
      ++unlisted.notImages;
      current.image.reset();
      keepMemory(workers, std::move(current.memory));
      continue;
    }
    if (!current.opened) {
      progress.clear();
      std::fflush(stdout);  // the error follows what was listed before it
      // Through writeText(), which shows the name right on a Windows console.
      writeText(stderr, "d88info: cannot open " + escapedPath(path) + ": " +
                            d88::openErrorText(current.openError) + "\n");
      failed = true;
      continue;
    }
    progress.clear();
    ImageOutcome outcome;
    int error = 0;
    bool written = false;
    if (prepared.listed) {
      outcome = std::move(prepared.outcome);
      errno = 0;
      written =
          writeText(stdout, prepared.text) && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
      if (!written) error = errno != 0 ? errno : EIO;
    } else {
      listing.separated = listed;
      listing.fileChanged = [&] { return !(fileStamp(path) == current.stamp); };
      if (current.archiveKind != nullptr) {
        if (archiveLibrary == nullptr) {
          archiveLibrary = std::make_unique<ArchiveLibrary>();
          // Said once; each archive is then named as in a build that reads
          // none.
          if (!archiveLibrary->failure().empty()) {
            std::fflush(stdout);
            writeText(stderr, "d88info: " + archiveLibrary->failure() + "\n");
          }
        }
        const WorkersPaused paused(workers);
        ImageArchive archive(*archiveLibrary);
        archive.setRawGeometry(listing.geometry);
        openArchive(archive, current, path);
        written = writeArchiveListing(stdout, archive, *current.archiveKind, path, listing,
                                      &outcome, &error);
      } else {
        written = writeListing(stdout, image, path, listing, &outcome, &error);
      }
    }
    if (!written) {
      return outputFailure(error);
    }
    if (extraction) extraction->writeErrors(path);
    listed = true;
    // The image is done with: its memory serves the images to come.
    current.image.reset();
    keepMemory(workers, std::move(current.memory));
    findings += outcome.findings;
    for (ImageHashes& listedImage : outcome.images) {
      listedImage.firstDisk += disks.size();
      datImages.push_back(std::move(listedImage));
    }
    disks.insert(disks.end(), outcome.disks.begin(), outcome.disks.end());
  }
  progress.clear();
  if (options.duplicates) {
    int error = 0;
    if (!writeDuplicates(stdout, disks, options.json, options.near, &error))
      return outputFailure(error);
  }
  if (options.makeDat) {
    errno = 0;
    if (!writeText(stdout, forms::logiqxDat(options.makeDatName, datImages, disks)))
      return outputFailure(errno != 0 ? errno : EIO);
  }
  // The flush before an open error may have been the write that failed.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return outputFailure(errno != 0 ? errno : EIO);
  }
  if (extraction) extraction->finish();
  if (failed || (extraction && extraction->failed())) return kExitFailure;
  return options.check && findings > 0 ? kExitFindings : 0;
}
