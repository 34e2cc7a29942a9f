// End-to-end tests of d88cut, run as a process in a fresh directory.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "d88cut_harness.h"
#include "test_paths.h"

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
    EXPECT_EQ(result.err, "Usage: " + std::string(kD88cutPath) + kUsageTail);
    EXPECT_TRUE(workFiles().empty());
  }
}

TEST_F(D88cutTest, ImageThatCannotBeOpenedIsAnError) {
  const ProcessResult result = run({work.file("missing.d88")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kOpenError + "cannot open " + work.file("missing.d88") + ": " +
                            std::strerror(ENOENT) + "\n");
}

// The help is shown only when no file has its name: a file named "--help"
// is an image like any other.
TEST_F(D88cutTest, HelpUnlessAFileHasItsName) {
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    const ProcessResult help = run({option});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: d88cut [d88file]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("d88info"), std::string::npos);

    writeFile(work.file(option), buildDisk(sampleSystemDisk()));
    const ProcessResult cutResult = run({option});
    EXPECT_EQ(cutResult.exitStatus, 0);
    EXPECT_EQ(cutResult.out, recognitionAndProgress());
    expectOutputs();
    std::filesystem::remove(work.file(option));
  }
}

TEST_F(D88cutTest, PathThatIsNoSeekableFileIsAnOpenError) {
  fs::create_directory(work.path() / "folder.d88");
  struct Case {
    const char* path;
    std::string err;
    int exitStatus;
  };
  const std::string folderError =
      kOpenError + "cannot open folder.d88: " + std::strerror(kDirectoryOpenErrno) + "\n";
  std::vector<Case> cases = {
      {"folder.d88", folderError, 1},
      // A character device has no size to read by: refused, as d88info
      // refuses it (/dev/null, and Windows' NUL, which would otherwise open
      // as an empty file).
      {kNullDevice, kOpenError + "cannot open " + kNullDevice + ": not a regular file\n", 1},
  };
  std::set<std::string> expectedFiles = {"folder.d88"};
  std::optional<FifoWriter> fifo;
  if (kHaveFifos) {
    const Bytes image = buildDisk(sampleSystemDisk());
    fifo.emplace(work.file("pipe.d88"), std::string(image.begin(), image.end()));
    makeFifo(work.file("unwritten.d88"));  // waiting for it would never end
    cases.push_back({"pipe.d88", kOpenError + "cannot open pipe.d88: not a regular file\n", 1});
    cases.push_back(
        {"unwritten.d88", kOpenError + "cannot open unwritten.d88: not a regular file\n", 1});
    expectedFiles.insert({"pipe.d88", "unwritten.d88"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ProcessResult result = run({c.path});
    EXPECT_EQ(result.signal, 0) << "it had to be killed";
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(workFiles(), expectedFiles);
}

TEST_F(D88cutTest, ImagesWithoutTheSystemDiskGiveOnlyANote) {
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
    EXPECT_EQ(result.err, "no system disk found in " + imagePath + "\n");
    EXPECT_EQ(workFiles(), std::set<std::string>{"image.d88"});
  }
}

// A file that is no D88 image is named for what it looks like, in place of
// the note; the status stays 0. (An archive's members are read instead: see
// archive_tools_test.)
TEST_F(D88cutTest, FileThatIsNoImageIsSaidToBeNone) {
  Bytes hfe = {'H', 'X', 'C', 'P', 'I', 'C', 'F', 'E'};
  hfe.resize(2000, 0x55);
  Bytes text(1000, 'a');
  Bytes shortHeader = buildDisk(sampleSystemDisk());
  shortHeader.resize(100);
  const struct {
    const char* label;
    Bytes image;
    std::string why;
  } cases[] = {
      {"empty", {}, "it is empty"},
      {"100 bytes", shortHeader, "its 100 bytes are too few for a disk header"},
      {"an HFE disk image", hfe, "it looks like an HFE disk image"},
      {"a text file", text, "it looks like a text file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ProcessResult result = cut(c.image);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, imagePath + " is not a D88 image (" + c.why + ")\n");
  }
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

// A damaged disk gives every byte its records hold: a missing or short
// sector leaves zeros only where it lacks bytes, and the sectors after it are
// still cut. Each case damages the variant disk, which follows a good disk
// that fills the buffer, so leftovers of earlier runs would show.
TEST_F(D88cutTest, DamagedDiskKeepsEverySectorThatIsThere) {
  struct Case {
    const char* label;
    void (*damage)(DiskLayout&);
    const char* readErrorOutput;  // the output whose sectors carry a bad status
  };
  const Case cases[] = {
      {"a sector missing mid-run", [](DiskLayout& d) { removeSector(d, 6, 5); }, nullptr},
      {"a sector renumbered", [](DiskLayout& d) { findSector(d, 6, 5)->r = 17; }, nullptr},
      {"a wrong N", [](DiskLayout& d) { findSector(d, 51, 12)->n = 2; }, nullptr},
      {"a short record mid-run", [](DiskLayout& d) { findSector(d, 51, 12)->data.resize(128); },
       nullptr},
      {"two gaps in one run",
       [](DiskLayout& d) {
         removeSector(d, 4, 1);
         findSector(d, 14, 16)->data.resize(10);
       },
       nullptr},
      {"read-error statuses",
       [](DiskLayout& d) {
         findSector(d, 62, 2)->status = 0xB0;  // CRC error in the data
         findSector(d, 62, 3)->status = 0xE0;  // no address mark
         findSector(d, 62, 4)->status = 0x10;  // no error
       },
       "MUS01"},
      {"a missing data mark, and a short sector with a CRC error",
       [](DiskLayout& d) {
         findSector(d, 63, 2)->status = 0xF0;
         SectorRecord* crc = findSector(d, 63, 3);
         crc->status = 0xA0;
         crc->data.resize(100);
       },
       "MUS03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool damagedFirst : {false, true}) {
      SCOPED_TRACE(damagedFirst ? "damaged disk first" : "damaged disk second");
      DiskLayout damaged = variantSystemDisk();
      c.damage(damaged);
      const DiskLayout good = sampleSystemDisk();
      const ProcessResult result =
          cut(damagedFirst ? buildChain({damaged, good}) : buildChain({good, damaged}));
      EXPECT_EQ(result.out, recognitionAndProgress() + recognitionAndProgress());
      // The warnings are the damaged disk's; the files are the last disk's.
      std::string warnings;
      for (const Output& output : kOutputs) {
        int supplied = 0;
        const Bytes expected = outputFromLayout(damagedFirst ? good : damaged, output);
        EXPECT_TRUE(readFile(work.file(output.name)) == expected) << output.name;
        outputFromLayout(damaged, output, &supplied);
        const int length = output.sectors * 256;
        if (supplied < length) {
          warnings += std::string(output.name) + ": only " + std::to_string(supplied) + " of " +
                      std::to_string(length) + " bytes could be read; the rest is zero\n";
        }
        if (c.readErrorOutput != nullptr && output.name == std::string(c.readErrorOutput)) {
          warnings += std::string(output.name) +
                      ": 2 of its sectors carry a read-error status in the image; "
                      "their bytes are copied as stored\n";
        }
      }
      EXPECT_EQ(result.err, warnings);
      EXPECT_EQ(result.exitStatus, result.err.find("could be read") != std::string::npos ? 1 : 0);
    }
  }
}

// Some writers leave a disk's size field 0: its tracks are still in the
// file, and it is cut like any other.
TEST_F(D88cutTest, SystemDiskWithASizeFieldOfZeroIsCut) {
  Bytes image = buildDisk(sampleSystemDisk());
  putFixed32(image, kDiskSizeField, 0);
  const ProcessResult result = cut(image);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, recognitionAndProgress());
  EXPECT_EQ(result.err, "");
  expectOutputs();
}

TEST_F(D88cutTest, DiskIsJudgedOnlyByItsOwnBootSector) {
  struct Case {
    const char* label;
    int bootBytes;  // -1: no boot sector at all
    bool recognised;
  };
  const Case cases[] = {{"no boot sector", -1, false},
                        {"10-byte boot sector", 10, false},
                        {"boot sector ending inside the label", 17, false},
                        {"boot sector ending with the label", 18, true}};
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
    if (c.recognised) {
      EXPECT_EQ(result.out, recognitionAndProgress() + recognitionAndProgress());
      expectOutputs(variantOf);
    } else {
      EXPECT_EQ(result.out, recognitionAndProgress());
      expectOutputs(nullptr, {"MUS04"});
      EXPECT_TRUE(readFile(work.file("MUS04")) == firstMus04);
    }
  }
}

TEST_F(D88cutTest, OutputThatCannotBeCreatedIsReportedAndTheRestCut) {
  fs::create_directory(work.path() / "PROG");
  const ProcessResult result = cut(buildDisk(sampleSystemDisk()));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, recognitionAndProgress());
  // Renaming a file over a directory is refused as such on both systems.
  EXPECT_EQ(result.err, "cannot write PROG: " + std::string(std::strerror(EISDIR)) + "\n");
  expectOutputs(nullptr, {"PROG"});
  EXPECT_EQ(workFiles(), allFiles()) << "a temporary file was left behind";
}

// On Windows an output with the read-only attribute is left as it is, with
// the reason POSIX gives for one it may not write, and the others are cut.
// (Permission bits, where there are some, are tested above.)
TEST_F(D88cutTest, ReadOnlyAttributeLeavesTheOutputAlone) {
  if (kHaveUmask) GTEST_SKIP() << "permission bits, not a read-only attribute";
  const Bytes old(10, 0x55);
  writeFile(work.file("PROG"), old);
  fs::permissions(work.file("PROG"), fs::perms::owner_read | fs::perms::group_read);
  const ProcessResult result = cut(buildDisk(sampleSystemDisk()));
  fs::permissions(work.file("PROG"), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, recognitionAndProgress());
  EXPECT_EQ(result.err, "cannot write PROG: " + std::string(std::strerror(EACCES)) + "\n");
  EXPECT_TRUE(readFile(work.file("PROG")) == old);
  expectOutputs(nullptr, {"PROG"});
  EXPECT_EQ(workFiles(), allFiles()) << "a temporary file was left behind";
}

// Whatever is at an output's name is replaced by the new file, never written
// through: a FIFO would block the run, and a link would let someone else's
// file be overwritten.
TEST_F(D88cutTest, WhatIsAtAnOutputNameIsReplacedNotWrittenThrough) {
  enum class Kind { kFifo, kSymbolicLink, kDanglingLink };
  for (Kind kind : {Kind::kFifo, Kind::kSymbolicLink, Kind::kDanglingLink}) {
    if (kind == Kind::kFifo && !kHaveFifos) continue;
    if (kind != Kind::kFifo && !kHaveSymlinks) continue;
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir elsewhere;
    const std::string target = elsewhere.file("someone-elses");
    const Bytes theirs(10, 0x55);
    writeFile(target, theirs);
    fs::remove(work.file("PROG"));
    if (kind == Kind::kFifo) makeFifo(work.file("PROG"));
    if (kind == Kind::kSymbolicLink) fs::create_symlink(target, work.file("PROG"));
    if (kind == Kind::kDanglingLink) fs::create_symlink(elsewhere.file("none"), work.file("PROG"));

    ProcessOptions options;
    if (kHaveUmask) options.umask = 027;
    const ProcessResult result = cut(buildDisk(sampleSystemDisk()), options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, recognitionAndProgress());
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work.file("PROG"))));
    expectOutputs();
    EXPECT_TRUE(readFile(target) == theirs);
    EXPECT_FALSE(fs::exists(elsewhere.file("none")));
    EXPECT_EQ(workFiles(), allFiles());
    if (kHaveUmask) {
      // What a plain create gives: 0666 less the mask.
      EXPECT_EQ(fs::status(work.file("PROG")).permissions(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
  }
}

// An existing output keeps its permissions, and one that this user could
// not write in place is left alone, as when outputs were written in place.
TEST_F(D88cutTest, ReplacedOutputKeepsItsModeAndAReadOnlyOneIsLeftAlone) {
  if (!kHaveUmask) GTEST_SKIP() << "no permission bits";
  const bool root = kRunsAsRoot;
  struct Case {
    const char* label;
    fs::perms mode;     // of the earlier PROG
    bool unprivileged;  // run as a user whom the permissions bind
    bool replaced;
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  std::vector<Case> cases = {
      {"0600 under umask 022", rw, false, true},
      {"0640 under umask 077", rw | fs::perms::group_read, false, true},
      {"0755 under umask 022",
       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
           fs::perms::others_read | fs::perms::others_exec,
       false, true},
  };
  if (kHaveUnprivilegedRun) cases.push_back({"read-only, for a user", readOnly, true, false});
  // access(W_OK) never fails for root: it could write the file in place.
  if (root) cases.push_back({"read-only, for root", readOnly, false, true});
  // The unprivileged child must be able to create files in the folder.
  fs::permissions(work.path(), fs::perms::all);
  const Bytes earlier(100, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(work.file("PROG"));
    writeFile(work.file("PROG"), earlier);
    fs::permissions(work.file("PROG"), c.mode);
    ProcessOptions options;
    options.umask = std::string(c.label).find("077") != std::string::npos ? 077 : 022;
    options.unprivileged = c.unprivileged;
    const ProcessResult result = cut(buildDisk(sampleSystemDisk()), options);
    EXPECT_EQ(result.out, recognitionAndProgress());
    EXPECT_EQ(fs::status(work.file("PROG")).permissions(), c.mode);
    if (c.replaced) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.err, "");
      expectOutputs();
    } else {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.err, "cannot write PROG: " + std::string(std::strerror(EACCES)) + "\n");
      EXPECT_TRUE(readFile(work.file("PROG")) == earlier);
      expectOutputs(nullptr, {"PROG"});
    }
    EXPECT_EQ(workFiles(), allFiles()) << "a temporary file was left behind";
    for (const auto& entry : fs::directory_iterator(work.path())) fs::remove(entry.path());
  }
}

// A reader that goes away early (`| true`, `| head -1`) makes a write error
// like any other: every file is still cut, and the status says that lines
// were lost, once some were.
TEST_F(D88cutTest, ReaderThatGoesAwayIsAWriteErrorAndTheFilesAreCut) {
  if (!kHaveSignals) GTEST_SKIP() << "no pipes with a reader that goes away";
  const Bytes one = buildDisk(sampleSystemDisk());
  DiskLayout damaged = sampleSystemDisk();
  removeSector(damaged, 6, 5);
  const std::string warning = "PROG: only 44800 of 45056 bytes could be read; the rest is zero\n";
  // 64 system disks: far more lines than the pipe holds once its reader
  // has gone.
  const Bytes many = buildChain(std::vector<DiskLayout>(64, sampleSystemDisk()));
  std::string allLines;
  for (int disk = 0; disk < 64; ++disk) allLines += recognitionAndProgress();
  const std::string lost =
      "cannot write to standard output: " + std::string(std::strerror(EPIPE)) + "\n";
  struct Case {
    const char* label;
    const Bytes& image;
    int readBytes;
    std::string read;  // what the reader got
    std::string err;   // the status is 1 exactly when there is one
  };
  const Case cases[] = {
      {"| true", one, 0, "", lost},
      {"damaged disk | true", buildDisk(damaged), 0, "", warning + lost},
      // The lines went into the pipe before the reader left: none was lost.
      {"| head -1, one disk", one, kFirstLine, kRecognised, ""},
      {"| head -1, 64 disks", many, kFirstLine, kRecognised, lost},
      {"reader that leaves after 100 bytes", many, 100, allLines.substr(0, 100), lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProcessOptions options;
    options.output = OutputTo::kPipe;
    options.pipeReadBytes = c.readBytes;
    const ProcessResult result = cut(c.image, options);
    EXPECT_EQ(result.signal, 0) << "killed";
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.out, c.read);
    EXPECT_EQ(result.err, c.err);
    if (c.err.find("PROG:") == std::string::npos) expectOutputs();
    EXPECT_EQ(workFiles(), allFiles());
  }
}

// The image's path is shown with control bytes, bytes that aren't UTF-8 and
// the backslash escaped: a crafted name can't drive the terminal, and no two
// names read alike.
TEST_F(D88cutTest, ImagePathIsShownEscaped) {
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"a\x1B[2J\x1B]0;OWNED\x07.d88", "a\\x1B[2J\\x1B]0;OWNED\\x07.d88"},
      {"b\xFF\xFE.d88", "b\\xFF\\xFE.d88"},
      {"b\\xFF\\xFE.d88", "b\\\\xFF\\\\xFE.d88"},
      {"\xE3\x81\x82\xC2\x9B.d88", "\xE3\x81\x82\\xC2\\x9B.d88"},  // UTF-8 kept, C1 CSI not
      // A hex digit right after an escape is escaped too: "\x1B" then "1".
      {"c\x1B"
       "1.d88",
       "c\\x1B\\x31.d88"},
      // Overlong slashes and a surrogate are no UTF-8.
      {"\xC0\xAF\xE0\x80\xAF\xED\xA0\x80.d88", "\\xC0\\xAF\\xE0\\x80\\xAF\\xED\\xA0\\x80.d88"},
  };
  for (const Case& c : cases) {
    if (!kPathsAreBytes) break;
    SCOPED_TRACE(c.shown);
    writeFile(work.file(c.path), Bytes{});
    const ProcessResult empty = run({c.path});
    EXPECT_EQ(empty.exitStatus, 0);
    EXPECT_EQ(empty.err, c.shown + " is not a D88 image (it is empty)\n");
    fs::remove(work.file(c.path));
    const ProcessResult missing = run({c.path});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err,
              kOpenError + "cannot open " + c.shown + ": " + std::strerror(ENOENT) + "\n");
  }
}

TEST_F(D88cutTest, WarningsFollowTheirLinesInACombinedLog) {
  DiskLayout damaged = sampleSystemDisk();
  removeSector(damaged, 6, 5);
  removeSector(damaged, 61, 13);
  ProcessOptions options;
  options.output = OutputTo::kCombined;
  const ProcessResult result = cut(buildDisk(damaged), options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, kRecognised +
                            "cutting ... PROG\n"
                            "PROG: only 44800 of 45056 bytes could be read; the rest is zero\n"
                            "cutting ... DRIVER\n"
                            "cutting ... MUS00\n"
                            "MUS00: only 1024 of 1280 bytes could be read; the rest is zero\n"
                            "cutting ... MUS01\ncutting ... MUS02\n"
                            "cutting ... MUS03\ncutting ... MUS04\n");

  const ProcessResult none = cut({}, options);
  EXPECT_EQ(none.out, imagePath + " is not a D88 image (it is empty)\n");
}

// The files are all cut, but a run whose lines were lost is no success.
TEST_F(D88cutTest, StandardOutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    OutputTo output;
    bool available;
    int error;
  };
  const Case cases[] = {{OutputTo::kFull, kFullDevice != nullptr, ENOSPC},
                        {OutputTo::kClosed, kHaveClosedOutput, EBADF}};
  for (const Case& c : cases) {
    if (!c.available) continue;
    SCOPED_TRACE(static_cast<int>(c.output));
    ProcessOptions options;
    options.output = c.output;
    const ProcessResult result = cut(buildDisk(sampleSystemDisk()), options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "cannot write to standard output: " + std::string(std::strerror(c.error)) + "\n");
    expectOutputs();
    EXPECT_EQ(workFiles(), allFiles());
  }
}

// On a UTF-8 terminal the Japanese lines are UTF-8; anywhere else they are
// the Shift_JIS bytes that scripts rely on.
TEST_F(D88cutTest, JapaneseLinesAreUtf8OnlyOnAUtf8Terminal) {
  const std::string recognisedUtf8 =
      "Ultima Disk \xE3\x82\x92\xE8\xAA\x8D\xE8\xAD\x98\xE3\x81\x97\xE3\x81\xBE\xE3\x81"
      "\x97\xE3\x81\x9F.\n";
  const std::string openErrorUtf8 =
      "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA\xE3\x83"
      "\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3"
      "\x82\x93.\n";
  const std::string progress = recognitionAndProgress().substr(kRecognised.size());
  struct Case {
    const char* label;
    OutputTo output;
    const char* locale;
    bool imageExists;
    std::string expected;  // all the console text
  };
  const Case cases[] = {
      {"UTF-8 terminal", OutputTo::kTerminal, "C.UTF-8", true, recognisedUtf8 + progress},
      {"UTF-8 terminal, open error", OutputTo::kTerminal, "C.UTF-8", false,
       openErrorUtf8 + "cannot open " + work.file("none.d88") + ": " + std::strerror(ENOENT) +
           "\n"},
      {"terminal of another character set", OutputTo::kTerminal, "C", true,
       recognitionAndProgress()},
      {"pipe in a UTF-8 locale", OutputTo::kCombined, "C.UTF-8", true, recognitionAndProgress()},
      {"pipe in a UTF-8 locale, open error", OutputTo::kCombined, "C.UTF-8", false,
       kOpenError + "cannot open " + work.file("none.d88") + ": " + std::strerror(ENOENT) + "\n"},
  };
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  for (const Case& c : cases) {
    if (c.output == OutputTo::kTerminal && !kHaveTerminals) continue;
    SCOPED_TRACE(c.label);
    ProcessOptions options;
    options.output = c.output;
    options.environment = {std::string("LC_ALL=") + c.locale};
    const ProcessResult result = run({c.imageExists ? imagePath : work.file("none.d88")}, options);
    EXPECT_EQ(result.exitStatus, c.imageExists ? 0 : 1);
    EXPECT_EQ(result.out, c.expected);
  }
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
