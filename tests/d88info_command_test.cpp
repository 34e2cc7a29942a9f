// End-to-end tests of d88info, run as a process: its command line (options,
// help and errors), its exit statuses, and its streams (several images, a
// reader that goes away, devices, an image changed while it is read).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "d88info_harness.h"
#include "test_paths.h"

namespace {

TEST_F(D88infoTest, CommandLineErrorsAndHelp) {
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const std::string usage =
      "Usage: d88info [-s|--sectors] [--json] [--map] [--files] [--brief] [--duplicates] "
      "[--near K] [--check] [--compat] [--compare] [--dat FILE] [--make-dat NAME] "
      "[--geometry C/H/S/BYTES] "
      "[--extract DIR] [--force] "
      "[--disk N] IMAGE...\n";
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string err;
  } const cases[] = {
      {{}, 2, usage},
      {{"-x", imagePath}, 2, "d88info: unknown option -x\n" + usage},
      {{"--sector", imagePath}, 2, "d88info: unknown option --sector\n" + usage},
      {{work.file("missing.d88")},
       1,
       "d88info: cannot open " + work.file("missing.d88") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.front());
    const ProcessResult result = runInfo(c.args);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }

  const ProcessResult help = runInfo({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const ProcessResult version = runInfo({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "d88info " D88_PROJECT_VERSION "\n");
  EXPECT_EQ(version.err, "");
  if (kFullDevice != nullptr) {
    ProcessOptions full;
    full.output = OutputTo::kFull;
    const ProcessResult lost = runInfo({"--help"}, full);
    EXPECT_EQ(lost.exitStatus, 1);
    EXPECT_EQ(lost.err, "d88info: cannot write to standard output: " +
                            std::string(std::strerror(ENOSPC)) + "\n");
    const ProcessResult listing = runInfo({imagePath}, full);
    EXPECT_EQ(listing.exitStatus, 1);
    EXPECT_EQ(listing.err, "d88info: cannot write to standard output: " +
                               std::string(std::strerror(ENOSPC)) + "\n");
  }
  // "--" ends the options, so a path may start with a dash.
  writeFile(work.file("-s"), buildDisk(sampleSystemDisk()));
  const ProcessResult dashed = runInfo({"--", "-s"});
  EXPECT_EQ(dashed.exitStatus, 0) << dashed.err;
  EXPECT_EQ(dashed.out.rfind("-s: 1 disk\n", 0), 0u) << dashed.out;
}

TEST_F(D88infoTest, ListsEveryImageGivenAndGoesOnPastOneThatCantBeOpened) {
  const std::string second = work.file("second.d88");
  const std::string missing = work.file("missing.d88");
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  writeFile(second, buildChain({DiskLayout{}, DiskLayout{}}));
  const std::string openError = "d88info: cannot open " + missing + ": No such file or directory\n";

  const ProcessResult text = runInfo({imagePath, missing, second});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_EQ(text.err, openError);
  EXPECT_EQ(text.out.rfind(imagePath + ": 1 disk\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\n\n" + second + ": 2 disks\n"), std::string::npos) << text.out;

  const ProcessResult json = runInfo({"--json", imagePath, missing, second});
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_EQ(json.err, openError);
  const std::vector<Json> documents = jsonLines(json.out);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0]["image"], imagePath);
  EXPECT_EQ(documents[0]["disks"].size(), 1u);
  EXPECT_EQ(documents[1]["image"], second);
  EXPECT_EQ(documents[1]["disks"].size(), 2u);

  EXPECT_EQ(runInfo({imagePath, second}).exitStatus, 0);
}

// The forms of a few lines per disk list several images at once: over many
// images each writes what each image's own run writes, in the order the
// images were given, an open error in its place.
TEST_F(D88infoTest, ManyImagesAreListedInTheOrderGiven) {
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    DiskLayout disk = sampleSystemDisk();
    disk.name = "DISK " + std::to_string(i);
    if (i % 3 == 1) removeSector(disk, 6 + i, 5);  // a finding, and an incomplete cut
    Bytes image = i % 5 == 2 ? buildChain({disk, DiskLayout{}}) : buildDisk(disk);
    if (i % 4 == 3) image.push_back(0);  // a finding about the file
    paths.push_back(work.file("disk" + std::to_string(i) + ".d88"));
    if (i != 9) writeFile(paths.back(), image);  // disk9.d88 is missing
  }
  const std::vector<std::vector<std::string>> forms = {
      {"--brief"}, {"--brief", "--json"}, {"--check"}, {"--check", "--json"}};
  for (const std::vector<std::string>& form : forms) {
    std::string out, err;
    for (const std::string& path : paths) {
      std::vector<std::string> one = form;
      one.push_back(path);
      const ProcessResult alone = runInfo(one);
      out += alone.out;
      err += alone.err;
    }
    std::vector<std::string> all = form;
    all.insert(all.end(), paths.begin(), paths.end());
    const ProcessResult together = runInfo(all);
    EXPECT_EQ(together.exitStatus, 1) << form[0];
    EXPECT_EQ(together.out, out) << form[0];
    EXPECT_EQ(together.err, err) << form[0];
  }
}

// A reader that goes away early (`| true`, `| head -1`) makes a write error
// like any other, not a death by SIGPIPE.
TEST_F(D88infoTest, ReaderThatGoesAwayEndsTheRunAsItEndsCat) {
  if (!kHaveSignals) GTEST_SKIP() << "no pipes with a reader that goes away";
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const std::string lost =
      "d88info: cannot write to standard output: " + std::string(std::strerror(EPIPE)) + "\n";
  // Four listings with records and maps: far more than the pipe holds.
  const std::vector<std::string> large = {"-s",      "--map",   imagePath,
                                          imagePath, imagePath, imagePath};
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int readBytes;
    std::string read;
    bool lost;  // lines were lost: SIGPIPE ends the run, quietly
  };
  const Case cases[] = {
      {"| true", {imagePath}, 0, "", true},
      {"--json | true", {"--json", imagePath}, 0, "", true},
      {"--help | true", {"--help"}, 0, "", true},
      {"--duplicates | true", {"--duplicates", imagePath, imagePath}, 0, "", true},
      // The one line went into the pipe before the reader left.
      {"--brief | head -1", {"--brief", imagePath}, kFirstLine, "", false},
      {"| head -1", large, kFirstLine, imagePath + ": 1 disk\n", true},
      {"reader that leaves after 100 bytes", {"--json", "-s", imagePath}, 100, "", true},
  };
  constexpr int kSigpipe = 13;  // POSIX's number
  for (const Case& c : cases) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (ignored ? ", SIGPIPE ignored" : ""));
      ProcessOptions options;
      options.output = OutputTo::kPipe;
      options.pipeReadBytes = c.readBytes;
      if (ignored) options.ignoredSignal = kSigpipe;
      const ProcessResult result = runInfo(c.args, options);
      // Where SIGPIPE was ignored, the lost lines are a write error, as cat
      // has it: said, and status 1.
      const bool killed = c.lost && !ignored;
      EXPECT_EQ(result.signal, killed ? kSigpipe : 0);
      if (!killed) {
        EXPECT_EQ(result.exitStatus, c.lost ? 1 : 0);
      }
      EXPECT_EQ(result.err, c.lost && ignored ? lost : "");
      if (!c.read.empty()) {
        EXPECT_EQ(result.out, c.read);
      }
      if (c.readBytes == 100) {
        EXPECT_EQ(result.out.size(), 100u);
      }
    }
  }
}

// Both commands read a block device at its real size and refuse a character
// device, which has no size to go by (/dev/zero never ends).
TEST_F(D88infoTest, BothCommandsTreatDevicesAlike) {
  if (!kPathsAreBytes) GTEST_SKIP() << "no device files";
  for (const std::string device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    const ProcessResult info = runInfo({device});
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, "d88info: cannot open " + device + ": not a regular file\n");
    const ProcessResult cut = run({device});
    EXPECT_EQ(cut.exitStatus, 1);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, kOpenError + "cannot open " + device + ": not a regular file\n");
  }
  EXPECT_TRUE(workFiles().empty());

  // A loop device holding the sample image, where the machine lets us make
  // one; it holds the image's whole 512-byte blocks.
  const Bytes image = buildDisk(sampleSystemDisk());
  const std::string backing = work.file("backing.img");
  writeFile(backing, image);
  const ProcessResult attached = runProcess(
      {"/bin/sh", "-c", "losetup --find --show --read-only backing.img 2>/dev/null"}, work.path());
  if (attached.exitStatus != 0 || attached.out.empty()) {
    GTEST_SKIP() << "no loop device can be made here";
  }
  const std::string device = attached.out.substr(0, attached.out.find('\n'));
  struct Detach {
    std::string device;
    std::filesystem::path dir;
    ~Detach() { runProcess({"/bin/sh", "-c", "losetup -d " + device}, dir); }
  } detach{device, work.path()};
  const Bytes held(image.begin(),
                   image.begin() + static_cast<std::ptrdiff_t>(image.size() / 512 * 512));
  writeFile(imagePath, held);

  Json fromDevice = Json::parse(runInfo({"--json", device}).out);
  const Json fromFile = Json::parse(runInfo({"--json", imagePath}).out);
  EXPECT_EQ(fromDevice["image"], device);
  fromDevice["image"] = fromFile["image"];
  EXPECT_EQ(fromDevice, fromFile);
  EXPECT_EQ(fromDevice["disks"][0]["systemDisk"], true);
  EXPECT_EQ(fromDevice["disks"][0]["cutsCompletely"], true);

  const ProcessResult cut = run({device});
  EXPECT_EQ(cut.exitStatus, 0) << cut.err;
  EXPECT_EQ(cut.out, recognitionAndProgress());
  expectOutputs();
}

// --check over several images: a finding in an earlier image decides the
// status, also when the later ones are clean.
TEST_F(D88infoTest, CheckStatusComesFromAnyImage) {
  DiskLayout crc = sampleSystemDisk();
  findSector(crc, 10, 3)->status = 0xB0;
  const std::string clean = work.file("clean.d88");
  writeFile(imagePath, buildDisk(crc));
  writeFile(clean, buildDisk(sampleSystemDisk()));
  EXPECT_EQ(runInfo({"--check", imagePath, clean, clean}).exitStatus, 3);
}

// An image that another program changes while it is read is listed with
// the finding file-changed: here the fault shim appends a byte to it at the
// first read.
TEST_F(D88infoTest, ImageChangedWhileReadIsSaidToBe) {
  if (*kSignalShimPath == '\0') {
    GTEST_SKIP() << "no fault shim on this system";
  }
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  ProcessOptions options;
  options.environment = {std::string("LD_PRELOAD=") + kSignalShimPath,
                         "ASAN_OPTIONS=" + std::string(sanitizerOptions ? sanitizerOptions : "") +
                             ":verify_asan_link_order=0",
                         "D88_SHIM_GROW_AT_PREAD=" + imagePath};
  const ProcessResult changed = runInfo({"--json", imagePath}, options);
  // Read as it was when opened, but no longer what the file holds.
  EXPECT_EQ(findingCodes(Json::parse(changed.out)), std::vector<std::string>{"file-changed"});
  const ProcessResult check = runInfo({"--check", imagePath});
  EXPECT_EQ(check.out, imagePath +
                           ": trailing-bytes: 1 byte after the last disk, from offset "
                           "348848, is no disk\n")
      << "unchanged since";
}

}  // namespace
