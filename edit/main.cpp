// d88edit COMMAND ...: writes new D88 files from the disks of others, never
// over an input. `split IMAGE -d DIR` writes each disk of IMAGE to a file of
// its own; `join IMAGE... -o OUT` writes the disks of the IMAGEs, in order,
// as one chain; `merge DUMP... -o OUT` writes the best image several dumps
// of one make (merge.h); `set IMAGE -o OUT` writes IMAGE with a disk's write
// protection, name or media byte changed; `repair IMAGE -o OUT` writes it
// with its structure mended (repair.h), each change said. Every file is
// written in the canonical layout (d88/d88_writer.h) and whole
// (output/whole_file.h).

#include <cstdio>
#include <string>
#include <vector>

#include "edit_command.h"
#include "text/command_option.h"
#include "text/escaped_text.h"
#include "text/unicode_text.h"

namespace d88edit {
namespace {

// A row has one of two shapes: a flag names a bool member of Request, while an option with a value
// has nullptr there and names a string member and the word that stands for it in the help. The
// parser and the help both read this table. Values are stored here as given; most are checked
// later, by readValues().
inline constexpr CommandOption<Request> kEditOptions[] = {
    {"-o", "--output", nullptr, "join, merge, set, repair, export, import: the file to write",
     &Request::output, "OUT"},
    {"-d", "--directory", nullptr, "split: the folder to write the disks' files into",
     &Request::folder, "DIR"},
    {"", "--disk", nullptr,
     "set: only disk N (0 to 63), not every disk; export, repair --for: disk N", &Request::disk,
     "N"},
    {"", "--protect", nullptr, "set: write protection on or off", &Request::protect, "on|off"},
    {"", "--name", nullptr, "set, import: the disk's name, stored in Shift_JIS, 16 bytes at most",
     &Request::name, "TEXT"},
    {"", "--media", nullptr, "set, import: the media byte, 2D, 2DD, 2HD, 1D or 1DD",
     &Request::media, "TYPE"},
    {"", "--geometry", nullptr,
     "export, import: the raw image's cylinders/heads/sectors per track/bytes per sector",
     &Request::geometry, "C/H/S/BYTES"},
    {"", "--for", nullptr,
     "repair: the copy READER (MAME, greaseweazle, HxC, FluxEngine, SAMdisk) accepts",
     &Request::forReader, "READER"},
    {"", "--lossy", &Request::lossy,
     "export, repair --for: write the file though it loses something"},
    {"", "--json", &Request::json, "repair: the changes as one JSON document"},
    {"", "--force", &Request::force, "replace files that are there"},
    {"-h", "--help", &Request::help, "show this help"},
    {"", "--version", &Request::version, "show the version"},
};

// Written by hand, so it has to be kept in step with the table above and the checks in
// parseCommandLine(). It goes to standard error after a refused command line and also opens the
// --help text.
constexpr char kUsage[] =
    "Usage: d88edit split IMAGE -d DIR [--force]\n"
    "       d88edit join IMAGE... -o OUT [--force]\n"
    "       d88edit merge DUMP... -o OUT [--force]\n"
    "       d88edit set IMAGE -o OUT [--disk N] [--protect on|off] [--name TEXT]\n"
    "                   [--media 2D|2DD|2HD|1D|1DD] [--force]\n"
    "       d88edit repair IMAGE -o OUT [--for READER [--disk N] [--lossy]] [--json] [--force]\n"
    "       d88edit export IMAGE -o OUT [--disk N] [--geometry C/H/S/BYTES] [--lossy] [--force]\n"
    "       d88edit import RAW -o OUT [--geometry C/H/S/BYTES] [--media TYPE] [--name TEXT]\n"
    "                   [--force]\n";

// The blank line at the end sets this text apart from the option list that main() appends.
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
    "         no change OUT holds IMAGE's bytes; with --for READER, the copy\n"
    "         that reader accepts (d88info --compat), refused when it can't be\n"
    "         made, or loses something without --lossy\n"
    "  export a disk of IMAGE as a raw sector image OUT (its sectors one after\n"
    "         another), refused with what it would lose unless --lossy\n"
    "  import a raw sector image RAW as the D88 disk of its sectors, OUT\n"
    "Each file is written whole and in the canonical layout (a 688-byte header,\n"
    "the tracks in order, true sizes and counts), its records as the reader\n"
    "reads them; a line says where a disk's bytes were laid out anew. A raw\n"
    "sector image is read as its one disk. A file already there is left alone\n"
    "unless --force.\n"
    "\n";

// Reads the command line; false, said, when it isn't one.
bool parseCommandLine(const std::vector<std::string>& args, Request* request) {
  // Set by "--": each later argument is then a plain word, so an image named "-x.d88" can be
  // given.
  bool optionsEnded = false;
  for (std::size_t index = 1; index < args.size(); ++index) {
    const std::string& arg = args[index];
    // Only a long option is split, at its first equals sign: "--name=a=b" looks up "--name" and
    // leaves "a=b" as the value. Otherwise `equals` is npos and substr() keeps the whole argument.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const CommandOption<Request>* option = findOption(kEditOptions, arg.substr(0, equals));
    // The first plain word is the command and the later ones are images, wherever options stand
    // between them. A lone "-" or an empty argument counts as a plain word, whatever the lookup
    // found.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      (request->command.empty() ? request->command : request->images.emplace_back()) = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (option != nullptr && option->flag != nullptr && equals == std::string::npos) {
      // The table holds pointers to members, so this one line sets whichever flag the row names. A
      // flag written with a value, such as "--force=1", doesn't get here.
      request->*option->flag = true;
    } else if (option != nullptr && option->value != nullptr) {
      if (equals == std::string::npos && index + 1 == args.size()) {
        error(arg + " wants a value: " + option->shown());
        return false;
      }
      // "--name=" gives an empty value. Without an equals sign the next argument is taken as it
      // stands, even one that begins with a dash, and the increment keeps the loop from reading it
      // again. An option given twice keeps its last value.
      request->*option->value =
          equals != std::string::npos ? arg.substr(equals + 1) : args[++index];
      // An empty name is a name: the field cleared.
      if (option->value == &Request::name) request->nameGiven = true;
    } else {
      error("unknown option " + escapedText(arg));
      return false;
    }
  }
  // Help and version need no command, so the checks below are skipped; a bad option has already
  // been refused in the loop.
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
    // nameGiven lets an empty --name count as a change, which an empty string alone couldn't show.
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
    // An unknown reader is refused here, before an image is opened.
    if (!request->forReader.empty() && readerNamed(request->forReader).empty()) {
      error("--for takes a reader: " + readerNames());
      return false;
    }
    // Plain repair covers every disk, so choosing one or accepting a loss has a meaning only for a
    // reader's copy.
    if (request->forReader.empty() && (request->lossy || !request->disk.empty())) {
      error("repair takes --disk and --lossy with --for READER only");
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

}  // namespace
}  // namespace d88edit

using namespace d88edit;

int main(int argc, char** argv) {
  static const std::vector<std::string> args = commandLineArguments(argc, argv);
  Request request;
  // parseCommandLine() has already said what was wrong; the usage follows it on the same stream.
  if (!parseCommandLine(args, &request)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (request.help) {
    // Help comes before version when both are given. Text that can't be written makes the exit
    // status 1.
    return say(stdout, std::string(kUsage) + kHelp + optionHelp(kEditOptions)) ? 0 : kExitFailure;
  }
  // D88_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
  if (request.version) return say(stdout, "d88edit " D88_VERSION "\n") ? 0 : kExitFailure;
  // The last branch needs no test because parseCommandLine() lets no other command through. A new
  // command needs both a check there and a branch here, or it would run as set.
  const int status = request.command == "split"    ? split(request)
                     : request.command == "join"   ? join(request)
                     : request.command == "merge"  ? merge(request)
                     : request.command == "export" ? exportRaw(request)
                     : request.command == "import" ? importRaw(request)
                     : request.command == "repair" ? repairImage(request)
                                                   : set(request);
  // Buffered output may fail only when it is flushed, and ferror() also catches a write that
  // failed earlier. Either one replaces the subcommand's status, so lost report lines never end in
  // an exit status of 0.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("d88edit: cannot write to standard output\n", stderr);
    return kExitFailure;
  }
  return status;
}
