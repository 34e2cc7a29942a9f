// d88info [-s|--sectors] [--json] [--map] IMAGE: shows which disks a D88 image
// file holds, what their headers and tracks say, where the file and its
// headers disagree, whether d88cut would recognise each disk as the system
// disk, and which of the sectors it would cut are missing. Reads the image
// only and writes no file.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "info/listing.h"
#include "info/platform.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] = "Usage: d88info [-s|--sectors] [--json] [--map] IMAGE\n";
constexpr char kHelp[] =
    "Lists the disks of the D88 image file IMAGE: each disk's file offset, name,\n"
    "media type, size field, write protection, tracks and layout, every place\n"
    "where the file and its headers disagree, whether d88cut recognises it as\n"
    "the system disk (and why not), and for a system disk how many bytes of\n"
    "each output its sectors supply, naming every sector missing or short.\n"
    "\n"
    "  -s, --sectors  also list the records of every present track\n"
    "      --json     write the same facts as one JSON document\n"
    "      --map      draw each disk as a grid of its sectors\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n";

struct Options {
  bool sectors = false;
  bool json = false;
  bool map = false;
  bool help = false;
  bool version = false;
  const char* imagePath = nullptr;
};

// Reads the command line into `options`; false, with a message on standard
// error, when it isn't one.
bool parseCommandLine(int argc, char** argv, Options* options) {
  int paths = 0;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    const std::string arg = argv[index];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options->imagePath = argv[index];
      ++paths;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-s" || arg == "--sectors") {
      options->sectors = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "--map") {
      options->map = true;
    } else if (arg == "-h" || arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else {
      std::fprintf(stderr, "d88info: unknown option %s\n", argv[index]);
      return false;
    }
  }
  return options->help || options->version || paths == 1;
}

// Writes `text` to standard output for --help or --version; the exit status.
int printOnly(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "d88info: cannot write to standard output: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  prepareUtf8Console();
  Options options;
  if (!parseCommandLine(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (options.help) return printOnly(std::string(kUsage) + kHelp);
  if (options.version) return printOnly("d88info " D88_VERSION "\n");

  D88Image image;
  if (!image.open(options.imagePath)) {
    std::fprintf(stderr, "d88info: cannot open %s: %s\n", options.imagePath,
                 openErrorText(image.openError()).c_str());
    return kExitFailure;
  }
  ListingOptions listing;
  listing.sectors = options.sectors;
  listing.json = options.json;
  listing.map = options.map;
  // NO_COLOR set to anything but the empty string turns colour off.
  const char* noColour = std::getenv("NO_COLOR");
  listing.colour = options.map && isTerminal(stdout) && (noColour == nullptr || *noColour == '\0');
  int error = 0;
  if (!writeListing(stdout, image, options.imagePath, listing, &error)) {
    std::fprintf(stderr, "d88info: cannot write the listing: %s\n", std::strerror(error));
    return kExitFailure;
  }
  return 0;
}
