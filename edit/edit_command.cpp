// The parts d88edit's subcommands share (edit_command.h).
#include "edit_command.h"

namespace d88edit {

bool say(std::FILE* stream, const std::string& line) { return writeText(stream, line); }

void error(const std::string& line) {
  // Standard output is flushed first so that, when both streams go to one terminal or file, the
  // message lands after the lines already said.
  std::fflush(stdout);
  say(stderr, "d88edit: " + line + "\n");
}

bool writeOutput(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::string>& inputs, bool force) {
  // A lambda isn't a byte vector, so this calls the overload below, where the inputs are refused
  // and failures are worded.
  return writeOutput(
      path, [&](const AppendBytes& append) { return append(bytes.data(), bytes.size()); }, inputs,
      force);
}

bool writeOutput(const std::string& path, const WholeFileContent& content,
                 const std::vector<std::string>& inputs, bool force) {
  for (const std::string& input : inputs) {
    std::error_code notComparable;
    // The files themselves are compared, not the spelling of their paths, so a link or another
    // path to an input is refused too, even with --force. A pair that can't be compared, as when
    // the output doesn't exist yet, counts as different and nothing is thrown.
    if (std::filesystem::equivalent(std::filesystem::u8path(path), std::filesystem::u8path(input),
                                    notComparable)) {
      error("cannot write " + escapedPath(path) + ": it is an image being read");
      return false;
    }
  }
  // Callers must pass at least one input, since the first one's path goes into the rules.
  const WholeFileResult result =
      writeWholeFile(path, content, WholeFileRules{inputs.front().c_str(), force});
  if (result.written()) return true;
  // The content has said its own reason by then, so a second message is left out.
  if (result.outcome == WholeFileOutcome::kAbandoned) return false;
  error("cannot write " + escapedPath(path) + ": " + result.reason +
        (result.outcome == WholeFileOutcome::kExists ? " (--force replaces it)" : ""));
  return false;
}

// The words of a line for a disk written anew: empty when its bytes are
// those the image holds.
std::string rewritten(const std::vector<std::uint8_t>& stored,
                      const std::vector<std::uint8_t>& bytes) {
  // `stored` is empty for a raw image's disk or one too large to compare, so those count as laid
  // out anew.
  return stored == bytes ? "" : " (laid out anew in the canonical layout)";
}

// The media byte that `name` names ("2HD"), or none.
std::optional<std::uint8_t> mediaByte(const std::string& name) {
  for (const int media : {d88::format::kMedia2D, d88::format::kMedia2DD, d88::format::kMedia2HD,
                          d88::format::kMedia1D, d88::format::kMedia1DD}) {
    if (name == d88::format::mediaTypeName(media)) return static_cast<std::uint8_t>(media);
  }
  return std::nullopt;
}

std::string nameWords(const std::string& bytes) { return "\"" + utf8FromShiftJis(bytes) + "\""; }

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
    // Two digits at most keep std::stoi within range: "63" gives 63, "64" is converted and then
    // refused, and "007" or "+5" becomes -1, which the same test refuses.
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
  // From here a failure exits with 1, not 2. nameGiven is tested instead of the text, so that an
  // empty name isn't taken for an option not given.
  if (request.nameGiven) {
    values->name = shiftJisFromUtf8(request.name);
    if (!values->name) {
      error("the name " + escapedText(request.name) + " can't be written in Shift_JIS");
      return false;
    }
    // The limit counts Shift_JIS bytes, not characters: eight two-byte characters take 16 and
    // pass, nine take 18 and don't.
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

}  // namespace d88edit
