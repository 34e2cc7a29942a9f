// A command's options, written once as a table: the command line is read
// with it and the help's option list is made from it, so that neither can
// leave an option out. The completion and the man pages are tested against
// that help.

#ifndef TEXT_COMMAND_OPTION_H_
#define TEXT_COMMAND_OPTION_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// One option: its short and long name, the flag of `Request` it sets, and
// the help's words for it; or, for an option that takes a value
// ("--geometry 40/2/16/256" or "--geometry=40/2/16/256"), the text of
// `Request` the value is kept in, and the value's name in the help.
template <typename Request>
struct CommandOption {
  const char* shortName;  // "-s", or "" when there is none
  const char* longName;   // "--sectors"
  bool Request::*flag;    // null for an option that takes a value
  const char* text;
  std::string Request::*value = nullptr;
  const char* valueName = "";  // "C/H/S/BYTES"

  // The option as the help shows it: "--geometry C/H/S/BYTES".
  std::string shown() const {
    return *valueName == '\0' ? std::string(longName) : std::string(longName) + " " + valueName;
  }
};

// The option of `options` that `arg` names, or nullptr.
template <typename Request, std::size_t N>
const CommandOption<Request>* findOption(const CommandOption<Request> (&options)[N],
                                         std::string_view arg) {
  for (const CommandOption<Request>& option : options) {
    if (arg == option.longName || (*option.shortName != '\0' && arg == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

// The help's option list: a line "  -s, --sectors  text" for each option,
// the texts aligned in one column.
template <typename Request, std::size_t N>
std::string optionHelp(const CommandOption<Request> (&options)[N]) {
  constexpr std::string_view kNoShortName = "    ";  // as wide as "-s, "
  std::size_t width = 0;
  for (const CommandOption<Request>& option : options) {
    width = std::max(width, option.shown().size());
  }
  std::string help;
  for (const CommandOption<Request>& option : options) {
    help += "  ";
    help += *option.shortName != '\0' ? std::string(option.shortName) + ", "
                                      : std::string(kNoShortName);
    help += option.shown();
    help.append(width - option.shown().size() + 2, ' ');
    help += option.text;
    help += '\n';
  }
  return help;
}

#endif  // TEXT_COMMAND_OPTION_H_
