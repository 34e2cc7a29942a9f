// The end-to-end tests' view of d88cut: its console lines, the sample disk's
// expected outputs, and a fixture that runs the command as a process in a
// fresh directory.

#ifndef TESTS_D88CUT_HARNESS_H_
#define TESTS_D88CUT_HARNESS_H_

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "child_process.h"
#include "temp_dir.h"

extern const std::string kOpenError;   // Shift_JIS, with its line feed
extern const std::string kRecognised;  // Shift_JIS, with its line feed

// Each output and the run of the sample disk's sectors it must hold.
struct Output {
  const char* name;
  int track, r, sectors;
};
extern const std::vector<Output> kOutputs;

// What d88cut prints on standard output for one recognised disk.
std::string recognitionAndProgress();

SectorRecord* findSector(DiskLayout& disk, int track, int r);
void removeSector(DiskLayout& disk, int track, int r);

// What `output` must hold when cut from `disk`, read from the layout itself:
// each sector of its run taken from the first record of its track with its
// identifier, up to 256 bytes, and zeros for the bytes no record supplies.
// Also gives how many bytes records supplied.
Bytes outputFromLayout(const DiskLayout& disk, const Output& output, int* supplied = nullptr);

// The bytes with every byte changed, so that outputs cut from a variant disk
// differ from the sample's.
Bytes variantOf(const Bytes& data);
// The scrambled sample disk with every sector but the boot sector changed.
DiskLayout variantSystemDisk();

class D88cutTest : public ::testing::Test {
 protected:
  // Runs d88cut with `args` in the work directory.
  ProcessResult run(const std::vector<std::string>& args, const ProcessOptions& options = {});
  // Writes `image` to imagePath and runs d88cut on it; the image must come
  // out unchanged.
  ProcessResult cut(const Bytes& image, const ProcessOptions& options = {});
  std::set<std::string> workFiles() const;
  // The image and the seven outputs: what workFiles() holds after a run that
  // wrote every output and left nothing else behind.
  std::set<std::string> allFiles() const;
  // Every output holds the run that the sample disk's data, passed through
  // `transform`, gives; `except` names outputs to leave to the test.
  void expectOutputs(Bytes (*transform)(const Bytes&) = nullptr,
                     const std::set<std::string>& except = {});

  TempDir work;
  std::string imagePath = work.file("image.d88");
};

#endif  // TESTS_D88CUT_HARNESS_H_
