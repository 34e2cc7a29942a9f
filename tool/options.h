// d88cut's options, the one list that its help is made of. d88cut takes
// one argument: an option, when no file of that name exists, or an image.

#ifndef TOOL_OPTIONS_H_
#define TOOL_OPTIONS_H_

#include "text/command_option.h"

// What a command line that holds an option asks for.
struct CutRequest {
  bool help = false;
  bool version = false;
};

inline constexpr CommandOption<CutRequest> kCutOptions[] = {
    {"-h", "--help", &CutRequest::help, "show this help"},
    {"", "--version", &CutRequest::version, "show the version"},
};

#endif  // TOOL_OPTIONS_H_
