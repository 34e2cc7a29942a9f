// make_sample_image FILE: writes a synthetic system disk image to FILE, for
// trying d88cut out. Every sector's data names its track and sector, so a
// wrong sector in an output shows at a glance.

#include <cstdio>
#include <exception>

#include "d88_builder.h"

int main(int argc, char** argv) {
  // An option is never taken for a file name: "--help" would write one.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "Usage: %s FILE\n", argc > 0 ? argv[0] : "make_sample_image");
    return 2;
  }
  try {
    writeFile(argv[1], buildDisk(sampleSystemDisk()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
