/*
 * Hands one output to writeWholeFile() and turns a failed result into a warning and false.
 */
#include "output_file.h"

#include "console.h"
#include "output/whole_file.h"

bool writeOutputFile(const char* name, const std::uint8_t* data, int length,
                     const char* imagePath) {
  // `length` must not be negative: the cast would make -1 the largest std::size_t.
  const WholeFileResult result =
      writeWholeFile(name, data, static_cast<std::size_t>(length), WholeFileRules{imagePath, true});
  if (!result.written()) warn("cannot write %s: %s\n", name, result.reason.c_str());
  return result.written();
}
