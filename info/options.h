// d88info's options, the one list that its command line is read with and
// its help is made of.

#ifndef INFO_OPTIONS_H_
#define INFO_OPTIONS_H_

#include <string>
#include <vector>

#include "info/listing.h"
#include "text/command_option.h"

// What the command line asks for: the listing's forms, which are handed to
// each image's listing as they are, and what only the command heeds.
struct Options : ListingOptions {
  bool help = false;
  bool version = false;
  std::string geometryText;           // as given to --geometry
  std::string extractDir;             // as given to --extract
  bool force = false;                 // --extract replaces files already there
  bool compare = false;               // --compare A B
  std::string diskText;               // as given to --disk
  std::string nearText;               // as given to --near
  std::string datText;                // the last --dat given
  std::vector<std::string> datPaths;  // every --dat, in order
  std::string makeDatName;            // as given to --make-dat
  // --extract --disk N: the disk, and the names of the files to extract
  // (the arguments after the image), none for all.
  int disk = -1;
  std::vector<std::string> fileNames;
  std::vector<const char*> imagePaths;
};

inline constexpr CommandOption<Options> kInfoOptions[] = {
    {"-s", "--sectors", &Options::sectors, "also list the records of every present track"},
    {"", "--json", &Options::json, "write the same facts as JSON, one document per image"},
    {"", "--map", &Options::map, "draw each disk as a grid of its sectors"},
    {"", "--files", &Options::files,
     "also list the files of each disk's file system (FAT12, N88-BASIC, F-BASIC, Hu-BASIC)"},
    {"", "--brief", &Options::brief, "one line per disk"},
    {"", "--duplicates", &Options::duplicates,
     "only the groups of disks that hold the same content"},
    {"", "--near", nullptr,
     "with --duplicates: also the groups of disks whose records differ in K at most",
     &Options::nearText, "K"},
    {"", "--check", &Options::check, "only the findings; exit 3 when there is one"},
    {"", "--compat", &Options::compat,
     "also say which of MAME, greaseweazle, HxC, FluxEngine and SAMdisk accept each image, "
     "and why not"},
    {"", "--compare", &Options::compare,
     "compare the disks of two images, A B: exit 0 when only their headers differ, else 1"},
    {"", "--dat", nullptr,
     "say what the dat file FILE (Logiqx, ClrMamePro, MAME software list) knows each image "
     "and disk as; may be given again",
     &Options::datText, "FILE"},
    {"", "--make-dat", nullptr,
     "write a Logiqx dat named NAME of the images, with each disk's content fingerprint, and "
     "nothing else",
     &Options::makeDatName, "NAME"},
    {"", "--geometry", nullptr, "read a file no geometry is known for as a raw sector image",
     &Options::geometryText, "C/H/S/BYTES"},
    {"", "--extract", nullptr,
     "write the files of each disk's file system into DIR/IMAGE/diskN/, a line each",
     &Options::extractDir, "DIR"},
    {"", "--force", &Options::force, "let --extract replace files that are there"},
    {"", "--disk", nullptr,
     "with --extract: only disk N of the one IMAGE, and only the files named after it",
     &Options::diskText, "N"},
    {"-h", "--help", &Options::help, "show this help"},
    {"", "--version", &Options::version, "show the version"},
};

#endif  // INFO_OPTIONS_H_
