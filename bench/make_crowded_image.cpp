// make_crowded_image FILE: writes the crowded system disk (every track holds
// the same 65,535 records, the wanted ones last) to FILE, for measuring what
// a crafted image costs the tools.

#include <cstdio>
#include <exception>

#include "d88_builder.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "Usage: %s FILE\n", argc > 0 ? argv[0] : "make_crowded_image");
    return 2;
  }
  try {
    writeFile(argv[1], buildDisk(crowdedSystemDisk()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
