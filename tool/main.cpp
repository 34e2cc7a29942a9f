// d88cut IMAGE: finds every system disk of the game in a D88 image file and
// cuts PROG, DRIVER and MUS00..MUS04 out of it into the current directory.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive_cut.h"
#include "console.h"
#include "d88/image_file_check.h"
#include "d88cut.h"
#include "disk_walk.h"
#include "options.h"
#include "text/escaped_text.h"
#include "text/unicode_text.h"

d88::D88Image diskImage;
std::uint8_t transferBuffer[kTransferBufferSize];
const char* imagePath = nullptr;

namespace {

// The console's Japanese lines, in Shift_JIS.
// "ファイルをオープンできません." (the file can't be opened)
constexpr char kOpenError[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1.\n";

constexpr char kUsage[] = "Usage: d88cut [d88file]\n";
constexpr char kHelp[] =
    "Finds every system disk of the game in the D88 image file d88file (at most\n"
    "64 disks are looked at) and cuts PROG, DRIVER and MUS00 to MUS04 out of it\n"
    "into the current directory, replacing files of those names whole.\n"
    "d88file may also be an archive or a compressed file (ZIP, 7-Zip, LHA, RAR,\n"
    "tar, gzip, xz, bzip2): its disk images are looked at in archive order.\n"
    "\n"
    "Instead of d88file, one of:\n";
constexpr char kHelpEnd[] =
    "\n"
    "Exit status: 0 when every recognised disk was cut completely (also when none\n"
    "was), 1 for a wrong command line, an image that can't be opened, an output\n"
    "that was short or couldn't be written, or standard output that couldn't be\n"
    "written.\n"
    "d88info shows what an image holds and why; see also man d88cut.\n";

// The option `arg` names, unless a file of that name exists: such a file is
// still cut, as it always was.
const CommandOption<CutRequest>* askedOption(const char* arg) {
  const CommandOption<CutRequest>* option = findOption(kCutOptions, arg);
  if (option == nullptr) return nullptr;
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(arg, ignored)) ? nullptr : option;
}

}  // namespace

int main(int argc, char** argv) {
  initConsole();
  // UTF-8 on Windows too, where the image's name may lie outside the ANSI
  // code page; the image is opened and named by it.
  static const std::vector<std::string> args = commandLineArguments(argc, argv);
  if (args.size() != 2) {
    warn("Usage: %s [d88file]\n", args.empty() ? "d88cut" : args[0].c_str());
    return 1;
  }
  imagePath = args[1].c_str();
  if (const CommandOption<CutRequest>* option = askedOption(imagePath)) {
    CutRequest request;
    request.*option->flag = true;
    if (request.help) {
      printLine("%s%s%s%s", kUsage, kHelp, optionHelp(kCutOptions).c_str(), kHelpEnd);
    } else if (request.version) {
      printLine("d88cut %s\n", D88_VERSION);
    }
    return finishConsole() ? 0 : 1;
  }
  if (!diskImage.open(imagePath)) {
    printShiftJisLine(stderr, kOpenError);
    warn("cannot open %s: %s\n", escapedPath(imagePath).c_str(),
         d88::openErrorText(diskImage.openError()).c_str());
    return 1;
  }

  std::vector<std::uint8_t> rawDisk;
  d88::ImageFileCheck check;
  if (!readRawImageAsDisk(escapedPath(imagePath), &rawDisk, &check)) {
    finishConsole();
    return 1;
  }
  WalkOutcome outcome;
  cutSystemDisks(nullptr, &outcome);
  // Silence would look like success to someone who gave the wrong image,
  // or an archive or another file in place of the image.
  if (!outcome.anyRecognised) {
    // An archive's image members are cut as the disks of one file.
    const d88::FileSignature* archive = check.isImage ? nullptr : archiveSignature(diskImage);
    if (archive != nullptr && archivesReadable()) {
      // libarchive is loaded here, for the files that need it only; where
      // it can't be, the archive is named as in a build that reads none.
      const ArchiveLibrary library;
      if (library.loaded()) return cutArchive(library, *archive);
      warn("%s\n", library.failure().c_str());
    }
    if (check.isImage) {
      warn("no system disk found in %s\n", escapedPath(imagePath).c_str());
    } else {
      warn("%s%s\n", d88::notAnImageSentence(escapedPath(imagePath), check).c_str(),
           archive != nullptr ? (" (" + noArchivesText() + ")").c_str() : "");
    }
  }
  const bool consoleWritten = finishConsole();
  return outcome.allCut && consoleWritten ? 0 : 1;
}
