/*
 * Hands on argv's strings byte for byte, program name first.
 */
#include "tool/command_line.h"

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
