// End-to-end tests of d88cut, run as a process in a fresh directory.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/d88cut_harness.h"

namespace fs = std::filesystem;

namespace {

const std::string kUsageTail = " [d88file]\n";

TEST_F(D88cutTest, WrongArgumentCountPrintsUsage) {
  const std::vector<std::vector<std::string>> cases = {{}, {"a.d88", "b.d88"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size());
    const ProcessResult result = run(args);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Usage: " + std::string(D88CUT_PATH) + kUsageTail);
    EXPECT_TRUE(workFiles().empty());
  }
}

TEST_F(D88cutTest, ImageThatCannotBeOpenedIsAnError) {
  const ProcessResult result = run({work.file("missing.d88")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kOpenError);
}

TEST_F(D88cutTest, PathThatIsNoSeekableFileIsAnOpenError) {
  fs::create_directory(work.path() / "folder.d88");
  struct Case {
    const char* path;
    std::string err;
    int exitStatus;
  };
  std::vector<Case> cases = {
      {"folder.d88", kOpenError, 1},
      {kNullDevice, "", 0},  // a device that can be positioned: holds no disk
  };
  std::set<std::string> expectedFiles = {"folder.d88"};
  std::optional<FifoWriter> fifo;
  if (kHaveFifos) {
    const Bytes image = buildDisk(sampleSystemDisk());
    fifo.emplace(work.file("pipe.d88"), std::string(image.begin(), image.end()));
    cases.push_back({"pipe.d88", kOpenError, 1});
    expectedFiles.insert("pipe.d88");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ProcessResult result = run({c.path});
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(workFiles(), expectedFiles);
}

TEST_F(D88cutTest, ImagesWithoutTheSystemDiskGiveNothing) {
  struct Case {
    const char* label;
    std::string bootBytes;  // written over the sample boot sector from byte 0
  };
  const Case cases[] = {
      {"no label", std::string(18, '\0')},
      {"label at bytes 0..16", kSystemLabel + '\0'},
      {"letter case differs", "\x01ultima IV    Sys "},
      {"three spaces after IV", "\x01Ultima IV   Sys  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DiskLayout disk = sampleSystemDisk();
    Bytes& boot = findSector(disk, 0, 1)->data;
    std::copy(c.bootBytes.begin(), c.bootBytes.end(), boot.begin());
    const ProcessResult result = cut(buildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(workFiles(), std::set<std::string>{"image.d88"});
  }
  const ProcessResult empty = cut({});
  EXPECT_EQ(empty.exitStatus, 0);
  EXPECT_EQ(empty.out + empty.err, "");
}

TEST_F(D88cutTest, CutsTheSevenFilesOfASystemDisk) {
  const ProcessResult result = cut(buildDisk(sampleSystemDisk(true)));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, recognitionAndProgress());
  EXPECT_EQ(result.err, "");
  expectOutputs();
  std::set<std::string> expectedFiles = {"image.d88"};
  for (const Output& output : kOutputs) expectedFiles.insert(output.name);
  EXPECT_EQ(workFiles(), expectedFiles);
}

TEST_F(D88cutTest, EachSystemDiskOfAChainIsCutInTurn) {
  const Bytes chain = buildChain({sampleSystemDisk(), DiskLayout{}, variantSystemDisk()});
  const ProcessResult result = cut(chain);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, recognitionAndProgress() + recognitionAndProgress());
  EXPECT_EQ(result.err, "");
  expectOutputs(variantOf);
}

TEST_F(D88cutTest, ExistingOutputIsTruncatedAndRewritten) {
  writeFile(work.file("PROG"), Bytes(100000, 0xFF));
  const ProcessResult result = cut(buildDisk(sampleSystemDisk()));
  EXPECT_EQ(result.exitStatus, 0);
  expectOutputs();
}

TEST_F(D88cutTest, SectorsThatAreMissingOrShortBecomeZeros) {
  // The first disk fills the buffer, so leftovers of its runs would show in
  // the second disk's outputs.
  DiskLayout damaged = variantSystemDisk();
  removeSector(damaged, 6, 5);                    // PROG's 37th sector
  findSector(damaged, 51, 12)->data.resize(128);  // DRIVER's third, half there
  const ProcessResult result = cut(buildChain({sampleSystemDisk(), damaged}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, recognitionAndProgress() + recognitionAndProgress());
  EXPECT_EQ(result.err,
            "PROG: only 9216 of 45056 bytes could be read; the rest is zero\n"
            "DRIVER: only 512 of 1536 bytes could be read; the rest is zero\n");

  Bytes prog = variantOf(sampleRunData(4, 1, 36));
  prog.resize(45056, 0);
  EXPECT_TRUE(readFile(work.file("PROG")) == prog);
  Bytes driver = variantOf(sampleRunData(51, 10, 2));
  driver.resize(1536, 0);
  EXPECT_TRUE(readFile(work.file("DRIVER")) == driver);
  expectOutputs(variantOf, {"PROG", "DRIVER"});
}

TEST_F(D88cutTest, DiskIsJudgedOnlyByItsOwnBootSector) {
  struct Case {
    const char* label;
    int bootBytes;  // -1: no boot sector at all
  };
  const Case cases[] = {{"no boot sector", -1},
                        {"10-byte boot sector", 10},
                        {"boot sector ending inside the label", 17}};
  // The first disk's last cut, MUS04, starts with a copy of its boot sector,
  // so the buffer holds the label when the second disk's turn comes.
  DiskLayout firstDisk = sampleSystemDisk();
  Bytes& mus04Start = findSector(firstDisk, 63, 9)->data;
  const Bytes& boot = findSector(firstDisk, 0, 1)->data;
  std::copy(boot.begin(), boot.begin() + 18, mus04Start.begin());
  Bytes firstMus04 = mus04Start;
  const Bytes mus04Rest = sampleRunData(63, 10, 7);
  firstMus04.insert(firstMus04.end(), mus04Rest.begin(), mus04Rest.end());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DiskLayout second = variantSystemDisk();
    if (c.bootBytes < 0) {
      removeSector(second, 0, 1);
    } else {
      findSector(second, 0, 1)->data.resize(static_cast<std::size_t>(c.bootBytes));
    }
    const ProcessResult result = cut(buildChain({firstDisk, second}));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, recognitionAndProgress());
    expectOutputs(nullptr, {"MUS04"});
    EXPECT_TRUE(readFile(work.file("MUS04")) == firstMus04);
  }
}

TEST_F(D88cutTest, OutputThatCannotBeCreatedIsReportedAndTheRestCut) {
  fs::create_directory(work.path() / "PROG");
  const ProcessResult result = cut(buildDisk(sampleSystemDisk()));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, recognitionAndProgress());
  EXPECT_EQ(result.err,
            "cannot write PROG: " + std::string(std::strerror(kDirectoryOpenErrno)) + "\n");
  expectOutputs(nullptr, {"PROG"});
}

TEST_F(D88cutTest, NeverWritesTheImageThroughAnOutputName) {
  enum class Kind { kImageNamedProg, kSymbolicLink, kHardLink };
  for (Kind kind : {Kind::kImageNamedProg, Kind::kSymbolicLink, Kind::kHardLink}) {
    if (kind == Kind::kSymbolicLink && !kHaveSymlinks) continue;
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir elsewhere;
    const Bytes image = buildDisk(sampleSystemDisk());
    std::string path = elsewhere.file("image.d88");
    fs::remove_all(work.file("PROG"));
    if (kind == Kind::kImageNamedProg) {
      path = "PROG";
      writeFile(work.file("PROG"), image);
    } else {
      writeFile(path, image);
      if (kind == Kind::kSymbolicLink) fs::create_symlink(path, work.file("PROG"));
      if (kind == Kind::kHardLink) fs::create_hard_link(path, work.file("PROG"));
    }
    const ProcessResult result = run({path});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, recognitionAndProgress());
    EXPECT_EQ(result.err, "cannot write PROG: it is the image being read\n");
    EXPECT_TRUE(readFile(work.file("PROG")) == image);
    expectOutputs(nullptr, {"PROG"});
  }
}

}  // namespace
