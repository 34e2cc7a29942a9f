// End-to-end tests of d88cut and d88info given archives and compressed
// files: which member each names, what d88cut cuts from them, the
// ARCHIVE:MEMBER listing in every form of d88info, the damage and member
// limit as both tools report them, and what a build without libarchive, or
// one that can't load it, says.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/image_archive.h"
#include "archive_builder.h"
#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "test_paths.h"

namespace {

using Json = nlohmann::json;

class ArchiveToolsTest : public D88cutTest {
 protected:
  void SetUp() override {
    if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
  }
  // Writes `bytes` to `name` in the work directory; its path.
  std::string put(const std::string& name, const Bytes& bytes) {
    const std::string path = work.file(name);
    writeFile(path, bytes);
    return path;
  }
  ProcessResult runInfo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kD88infoPath};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, work.path());
  }
  // Each line of d88info's output parsed as a JSON document.
  std::vector<Json> jsonLines(const std::vector<std::string>& args) {
    const ProcessResult result = runInfo(args);
    EXPECT_EQ(result.err, "");
    std::vector<Json> documents;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) documents.push_back(Json::parse(line));
    return documents;
  }
};

Bytes realImage() { return readFile(std::string(kImagesDir) + "/vaeg-sgpdemo.d88"); }

TEST_F(ArchiveToolsTest, CutterCutsEachImageMemberInOrderAndTheLastSystemDiskWins) {
  const Bytes archive =
      buildArchive(ArchiveKind::kZipDeflated, {{"A.D88", buildDisk(sampleSystemDisk())},
                                               {"readme.txt", Bytes(100, 'x')},
                                               {"REAL.D88", realImage()},
                                               {"B.D88", buildDisk(variantSystemDisk())}});
  const std::string path = put("game.zip", archive);
  const ProcessResult result = run({path});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "A.D88 in " + path + ":\n" + recognitionAndProgress() +
                            "skipped: readme.txt (not a disk image)\nB.D88 in " + path + ":\n" +
                            recognitionAndProgress());
  EXPECT_EQ(result.err, "");
  expectOutputs(variantOf);
  EXPECT_EQ(readFile(path), archive);
}

// libarchive is loaded for an archive only: a run on an image maps none of
// it, as the dynamic loader's list of the files it loads shows.
TEST_F(ArchiveToolsTest, LibarchiveIsLoadedForAnArchiveOnly) {
  ProcessOptions options;
  options.environment = {"LD_DEBUG=files"};
  const std::string image = put("game.d88", buildDisk(sampleSystemDisk()));
  const std::string zip =
      put("game.zip", buildArchive(ArchiveKind::kZipDeflated, {{"GAME.D88", readFile(image)}}));
  for (const char* tool : {kD88cutPath, kD88infoPath}) {
    SCOPED_TRACE(tool);
    const ProcessResult plain = runProcess({tool, image}, work.path(), options);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_NE(plain.err.find("file=libc.so.6"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.err.find("libarchive"), std::string::npos) << plain.err;
    const ProcessResult archive = runProcess({tool, zip}, work.path(), options);
    EXPECT_EQ(archive.exitStatus, 0);
    EXPECT_NE(archive.err.find("file=libarchive.so.13"), std::string::npos) << archive.err;
  }
}

// The line names the disk images that were looked at, so that a user can
// tell an archive of the wrong disks from one the cutter found nothing in.
TEST_F(ArchiveToolsTest, CutterSaysWhenNoMemberIsTheSystemDisk) {
  for (const ArchiveKind kind : {ArchiveKind::kSevenZip, ArchiveKind::kGzip}) {
    SCOPED_TRACE(archiveKindName(kind));
    const std::string path = put(std::string("REAL.D88") + archiveSuffix(kind),
                                 buildArchive(kind, {{"REAL.D88", realImage()}}));
    const ProcessResult result = run({path});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "no system disk found in " + path + " (its disk images: REAL.D88)\n");
  }
  const std::string two =
      put("two.zip", buildArchive(ArchiveKind::kZipDeflated, {{"A.D88", realImage()},
                                                              {"notes.txt", Bytes{'h', 'i', '\n'}},
                                                              {"B.D88", realImage()}}));
  const ProcessResult twoImages = run({two});
  EXPECT_EQ(twoImages.err, "no system disk found in " + two + " (its disk images: A.D88, B.D88)\n");
  const std::string none = put(
      "none.zip", buildArchive(ArchiveKind::kZipDeflated, {{"notes.txt", Bytes{'h', 'i', '\n'}}}));
  const ProcessResult noImage = run({none});
  EXPECT_EQ(noImage.exitStatus, 0);
  EXPECT_EQ(noImage.out, "skipped: notes.txt (not a disk image)\n");
  EXPECT_EQ(noImage.err, "no system disk found in " + none + " (it holds no disk image)\n");
}

// Damage and a member over 64 MiB are reported by both tools: d88cut cuts
// what it could read and fails; d88info has a finding and lists the rest.
// The large member is zeros, which the archive holds in a few kilobytes.
TEST_F(ArchiveToolsTest, DamageAndTooLargeMembersAreReportedAndTheRestRead) {
  const Bytes system = buildDisk(sampleSystemDisk());
  Bytes damaged = buildArchive(ArchiveKind::kZipStored,
                               {{"A.D88", system}, {"B.D88", buildDisk(variantSystemDisk())}});
  damaged.resize(damaged.size() * 3 / 4);
  const std::string cutShort = put("cut.zip", damaged);
  const Bytes zeros((std::size_t{64} << 20) + 1, 0);
  const std::string large = put("large.zip", buildArchive(ArchiveKind::kZipDeflated,
                                                          {{"BIG.D88", zeros}, {"A.D88", system}}));

  const ProcessResult cut = run({cutShort});
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.out, "A.D88 in " + cutShort + ":\n" + recognitionAndProgress());
  EXPECT_EQ(cut.err.rfind(cutShort + " is damaged: ", 0), 0u) << cut.err;
  expectOutputs();
  const ProcessResult big = run({large});
  EXPECT_EQ(big.exitStatus, 1);
  EXPECT_EQ(big.out, "A.D88 in " + large + ":\n" + recognitionAndProgress());
  EXPECT_EQ(big.err, "BIG.D88 in " + large + " is larger than 64 MiB and was not read\n");

  // Either finding alone makes --check fail.
  EXPECT_EQ(runInfo({"--check", cutShort}).exitStatus, 3);
  EXPECT_EQ(runInfo({"--check", large}).exitStatus, 3);
  const ProcessResult check = runInfo({"--check", cutShort, large});
  EXPECT_EQ(check.exitStatus, 3);
  std::istringstream lines(check.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind(cutShort + ": archive-damaged: ", 0), 0u) << line;
  EXPECT_NE(line.find("(in B.D88)"), std::string::npos) << line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, large +
                      ":BIG.D88: member-too-large: the member holds more than 64 MiB and was "
                      "not read");
  EXPECT_FALSE(std::getline(lines, line));
  const std::vector<Json> documents = jsonLines({"--json", cutShort, large});
  ASSERT_EQ(documents.size(), 4u);
  EXPECT_EQ(documents[0]["member"], "A.D88");
  EXPECT_EQ(documents[0]["diskCount"], 1);
  EXPECT_EQ(documents[1]["image"], cutShort);
  EXPECT_FALSE(documents[1].contains("member"));
  EXPECT_EQ(documents[1]["findings"][0]["code"], "archive-damaged");
  EXPECT_EQ(documents[2]["member"], "BIG.D88");
  EXPECT_EQ(documents[2]["findings"][0]["code"], "member-too-large");
  EXPECT_EQ(documents[3]["image"], large);
  EXPECT_EQ(documents[3]["member"], "A.D88");
}

// The inspector names each image member ARCHIVE:MEMBER in the text, brief,
// check and duplicates forms, and gives the archive and member apart in
// JSON. The same image plain and in an archive of any kind has the same
// fingerprints.
TEST_F(ArchiveToolsTest, InspectorNamesMembersAndFingerprintsMatchThePlainImage) {
  const Bytes real = realImage();
  const Bytes system = buildDisk(sampleSystemDisk());
  const std::string plain = put("real.d88", real);
  const std::string zip =
      put("set.zip",
          buildArchive(ArchiveKind::kZipDeflated,
                       {{"SYS.D88", system}, {"notes.txt", Bytes(10, 'n')}, {"REAL.D88", real}}));

  const ProcessResult brief = runInfo({"--brief", zip});
  EXPECT_EQ(brief.exitStatus, 0);
  std::istringstream lines(brief.out);
  std::vector<std::string> starts;
  for (std::string line; std::getline(lines, line);)
    starts.push_back(line.substr(0, line.find(" (")));
  EXPECT_EQ(starts,
            (std::vector<std::string>{zip + ":SYS.D88: disk 0: 2D", zip + ": skipped: notes.txt",
                                      zip + ":REAL.D88: disk 0: 2HD"}));
  const ProcessResult text = runInfo({zip});
  EXPECT_EQ(text.out.rfind(zip + ":SYS.D88: 1 disk\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\n\n" + zip + ": skipped: notes.txt (not a disk image)\n\n" + zip +
                          ":REAL.D88: 1 disk\n"),
            std::string::npos)
      << text.out;

  // In JSON too every member is there, the skipped one with why; an empty
  // archive is said to be one.
  const std::vector<Json> members = jsonLines({"--json", zip});
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1]["member"], "notes.txt");
  EXPECT_EQ(members[1]["skipped"], "not a disk image");
  EXPECT_EQ(members[1]["diskCount"], 0);
  Bytes emptyZip = {'P', 'K', 5, 6};  // the end of a central directory of no entry
  emptyZip.resize(22, 0);
  const std::string empty = put("empty.zip", emptyZip);
  EXPECT_EQ(runInfo({"--brief", empty}).out, empty + ": no member\n");
  const std::vector<Json> none = jsonLines({"--json", empty});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0]["image"], empty);
  EXPECT_EQ(none[0]["diskCount"], 0);

  const Json plainDisk = jsonLines({"--json", plain}).at(0)["disks"][0];
  for (const ArchiveKind kind : {ArchiveKind::kZipStored, ArchiveKind::kSevenZip, ArchiveKind::kLha,
                                 ArchiveKind::kTar, ArchiveKind::kXz}) {
    SCOPED_TRACE(archiveKindName(kind));
    const std::string path = put(std::string("REAL.D88") + archiveSuffix(kind),
                                 buildArchive(kind, {{"REAL.D88", real}}));
    const std::vector<Json> documents = jsonLines({"--json", path});
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]["image"], path);
    EXPECT_EQ(documents[0]["member"], "REAL.D88");
    const Json& disk = documents[0]["disks"][0];
    for (const char* key : {"crc32", "sha1", "contentSha256"})
      EXPECT_EQ(disk[key], plainDisk[key]) << key;
  }

  const ProcessResult groups = runInfo({"--duplicates", plain, zip});
  EXPECT_EQ(groups.out,
            "2 disks hold the content " + plainDisk["contentSha256"].get<std::string>() + ":\n  " +
                plain + ": disk 0, name \"" + plainDisk["name"].get<std::string>() + "\"\n  " +
                zip + ":REAL.D88: disk 0, name \"" + plainDisk["name"].get<std::string>() + "\"\n");
  const Json grouped =
      jsonLines({"--duplicates", "--json", plain, zip}).at(0)["duplicates"][0]["disks"];
  EXPECT_FALSE(grouped[0].contains("member"));
  EXPECT_EQ(grouped[1]["image"], zip);
  EXPECT_EQ(grouped[1]["member"], "REAL.D88");
}

// A build without libarchive still knows an archive by its first bytes, and
// says it can't read it; a build with it reads it, here as damage.
TEST_F(D88cutTest, ArchiveInABuildWithoutLibarchiveIsNamedAsSuch) {
  Bytes zipHead = {'P', 'K', 3, 4};
  zipHead.resize(1000, 0);
  const ProcessResult result = cut(zipHead);
  if (archivesReadable()) {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err.rfind(imagePath + " is damaged: ", 0), 0u) << result.err;
    return;
  }
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, imagePath + " is not a D88 image (it looks like a ZIP archive) (" +
                            kNoArchivesText + ")\n");
  std::vector<std::string> argv = {kD88infoPath, "--check", "--json", imagePath};
  const ProcessResult check = runProcess(argv, work.path());
  EXPECT_EQ(check.exitStatus, 3);
  const Json finding = Json::parse(check.out);
  EXPECT_EQ(finding["code"], "not-an-image");
  EXPECT_EQ(finding["looksLike"], "a ZIP archive");
}

// Where libarchive can't be loaded (here a libarchive.so.13 that lacks a
// function is found first), each tool says so once, naming the package,
// and names each archive as a build without libarchive does; an image is
// cut as ever.
TEST_F(D88cutTest, ArchiveWhereLibarchiveCantBeLoadedIsNamedAsInABuildWithoutIt) {
  if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
  const std::string partial = kPartialLibarchivePath;
  ProcessOptions options;
  options.environment = {"LD_LIBRARY_PATH=" + partial.substr(0, partial.rfind('/'))};
  const std::string failure =
      "cannot read archives without libarchive (Debian: libarchive13): " + partial +
      ": undefined symbol: archive_entry_size_is_set\n";
  const Bytes zip =
      buildArchive(ArchiveKind::kZipDeflated, {{"GAME.D88", buildDisk(sampleSystemDisk())}});
  const ProcessResult result = cut(zip, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, failure + imagePath +
                            " is not a D88 image (it looks like a ZIP archive) (" +
                            kNoArchivesText + ")\n");
  EXPECT_EQ(workFiles(), (std::set<std::string>{"image.d88"}));

  const std::string second = work.file("second.zip");
  writeFile(second, zip);
  const ProcessResult check =
      runProcess({kD88infoPath, "--check", "--json", imagePath, second}, work.path(), options);
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_EQ(check.err, "d88info: " + failure);
  std::istringstream lines(check.out);
  int findings = 0;
  for (std::string line; std::getline(lines, line); ++findings) {
    const Json finding = Json::parse(line);
    EXPECT_EQ(finding["code"], "not-an-image");
    EXPECT_EQ(finding["looksLike"], "a ZIP archive");
  }
  EXPECT_EQ(findings, 2);

  // An image needs no libarchive.
  const ProcessResult image = cut(buildDisk(sampleSystemDisk()), options);
  EXPECT_EQ(image.exitStatus, 0);
  EXPECT_EQ(image.err, "");
  expectOutputs();
}

}  // namespace
