// End-to-end tests of d88info given folders: the files below a folder are
// read in byte order of their paths, hidden ones too, each as if it had been
// named; links are not followed and FIFOs not opened; the files that are no
// image or archive are counted in one line per folder, except with --check
// and --json; a folder that can't be read is an error line. And d88cut,
// which takes one file, still refuses a folder.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_library.h"
#include "archive_builder.h"
#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "d88info_harness.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

// The paths of a listing's lines of one form, in order: the part of each
// line before `separator` (": disk " in --brief, ": " in --check), for the
// lines that have it.
std::vector<std::string> linePaths(const std::string& out, const std::string& separator) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const std::size_t at = line.find(separator);
    if (at != std::string::npos) paths.push_back(line.substr(0, at));
    start = end + 1;
  }
  return paths;
}

class D88infoFoldersTest : public D88infoTest {
 protected:
  // Writes `bytes` to `name` below the work directory, making its folders.
  void put(const std::string& name, const Bytes& bytes) {
    const fs::path path = work.path() / fs::u8path(name);
    fs::create_directories(path.parent_path());
    writeFile(path.string(), bytes);
  }
};

// A folder of images, nested folders, a hidden folder, a text file, a ZIP
// (where this build reads archives), links and a FIFO (where the system has
// them): the images come in byte order of their paths, which differs from
// the order of a locale (where "a" comes before "B") and from an order of
// the names alone (where the folder "a" would come before "a.d88"); links
// are not followed, and the FIFO is never opened (the run would wait for a
// writer and time out).
TEST_F(D88infoFoldersTest, FolderIsReadAsItsFilesInByteOrderOfTheirPaths) {
  const Bytes image = buildDisk(sampleSystemDisk());
  for (const char* name : {"disks/a0.d88", "disks/a/inner.d88", "disks/a.d88", "disks/B.d88",
                           "disks/.hidden/h.d88", "disks/_/u.d88"}) {
    put(name, image);
  }
  put("disks/notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  // Byte order: '.' < 'B' < '_' < 'a', and "a.d88" < "a/" < "a0.d88".
  std::vector<std::string> images = {"disks/.hidden/h.d88", "disks/B.d88",       "disks/_/u.d88",
                                     "disks/a.d88",         "disks/a/inner.d88", "disks/a0.d88"};
  std::vector<std::string> documents = images;
  std::vector<std::string> skipped;
  if (archivesReadable()) {
    put("disks/games.zip", buildArchive(ArchiveKind::kZipStored, {{"GAME.D88", image}}));
    images.push_back("disks/games.zip:GAME.D88");
    documents.push_back("disks/games.zip:GAME.D88");
  }
  std::string unlisted = "disks: 1 file that is no D88 image or archive";
  if (kHaveSymlinks) {
    // To a file and to a folder: neither is followed, so a/inner.d88 is
    // read once.
    fs::create_symlink("a.d88", work.path() / "disks/link.d88");
    fs::create_directory_symlink("a", work.path() / "disks/linked");
    documents.insert(documents.end(), {"disks/link.d88", "disks/linked"});
    skipped = {"disks/link.d88: a symbolic link", "disks/linked: a symbolic link"};
    unlisted += kHaveFifos ? ", 2 symbolic links" : " and 2 symbolic links";
  }
  documents.push_back("disks/notes.txt");
  if (kHaveFifos) {
    makeFifo(work.file("disks/pipe.d88"));
    documents.push_back("disks/pipe.d88");
    skipped.push_back("disks/pipe.d88: a FIFO");
    unlisted += " and 1 special file";
  }
  unlisted += ", not listed\n";

  // --brief: the images' lines, then the count; the text file isn't named.
  const ProcessResult brief = runInfo({"--brief", "disks"});
  EXPECT_EQ(brief.exitStatus, 0) << brief.err;
  EXPECT_EQ(brief.err, "");
  EXPECT_EQ(linePaths(brief.out, ": disk "), images);
  ASSERT_GE(brief.out.size(), unlisted.size());
  EXPECT_EQ(brief.out.substr(brief.out.size() - unlisted.size()), unlisted) << brief.out;
  EXPECT_EQ(brief.out.find("notes.txt"), std::string::npos) << brief.out;
  // Each folder named has its own count.
  EXPECT_EQ(runInfo({"--brief", "disks", "disks"}).out, brief.out + brief.out);

  // The text form: each image's heading, and the count after a blank line
  // at the end.
  const ProcessResult text = runInfo({"disks"});
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_EQ(linePaths(text.out, ": 1 disk"), images);
  ASSERT_GE(text.out.size(), unlisted.size() + 2);
  EXPECT_EQ(text.out.substr(text.out.size() - unlisted.size() - 2), "\n\n" + unlisted);

  // --json: a document for every file, the text file's saying it is no
  // image, the links' and the FIFO's that they were skipped; no count.
  const ProcessResult json = runInfo({"--json", "disks"});
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  std::vector<std::string> named;
  std::vector<std::string> skippedNamed;
  for (const Json& document : jsonLines(json.out)) {
    std::string path = document["image"];
    if (document.contains("member")) path += ":" + document["member"].get<std::string>();
    named.push_back(path);
    if (document.contains("skipped")) {
      skippedNamed.push_back(path + ": " + document["skipped"].get<std::string>());
      EXPECT_EQ(document["diskCount"], 0);
    }
    if (path == "disks/notes.txt") {
      EXPECT_EQ(findingCodes(document), std::vector<std::string>{"not-an-image"});
    }
  }
  EXPECT_EQ(named, documents);
  EXPECT_EQ(skippedNamed, skipped);

  // --check: the text file's finding, which gives the status.
  const ProcessResult check = runInfo({"--check", "disks"});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_EQ(check.out,
            "disks/notes.txt: not-an-image: not a D88 image: it looks like a text file\n");
  EXPECT_EQ(check.err, "");

  // d88cut takes one file, and a folder is none.
  const ProcessResult cut = run({"disks"});
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err,
            kOpenError + "cannot open disks: " + std::strerror(kDirectoryOpenErrno) + "\n");
}

// Two copies of one disk, under other names, in nested folders, are one
// group of --duplicates, named by their paths through the folder; over a
// folder of images each image is listed as when it is named.
TEST_F(D88infoFoldersTest, DuplicatesGroupCopiesInNestedFolders) {
  DiskLayout one = sampleSystemDisk();
  one.name = "ONE";
  DiskLayout two = sampleSystemDisk();
  two.name = "TWO";
  put("disks/x/one.d88", buildDisk(one));
  put("disks/y/z/two.d88", buildDisk(two));
  put("disks/other.d88", buildDisk(variantSystemDisk()));
  const std::string content =
      Json::parse(runInfo({"--json", "disks/x/one.d88"}).out)["disks"][0]["contentSha256"];

  // From inside the folder, as a collector tries it first.
  const ProcessResult here = runProcess({kD88infoPath, "--duplicates", "."}, work.path() / "disks");
  EXPECT_EQ(here.exitStatus, 0) << here.err;
  EXPECT_EQ(here.err, "");
  EXPECT_EQ(here.out, "2 disks hold the content " + content +
                          ":\n"
                          "  ./x/one.d88: disk 0, name \"ONE\"\n"
                          "  ./y/z/two.d88: disk 0, name \"TWO\"\n");

  // A folder named with its slash gets no second one.
  const ProcessResult json = runInfo({"--duplicates", "--json", "disks/"});
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  const Json groups = Json::parse(json.out);
  EXPECT_EQ(groups["diskCount"], 3);
  ASSERT_EQ(groups["duplicates"].size(), 1u);
  std::vector<std::string> images;
  for (const Json& disk : groups["duplicates"][0]["disks"]) images.push_back(disk["image"]);
  EXPECT_EQ(images, (std::vector<std::string>{"disks/x/one.d88", "disks/y/z/two.d88"}));

  // Each image as if it had been named, among files named before and after.
  const std::string named = work.file("named.d88");
  writeFile(named, buildDisk(sampleSystemDisk()));
  for (const char* form : {"--brief", "--check", "--json"}) {
    SCOPED_TRACE(form);
    const ProcessResult walked = runInfo({form, named, "disks", named});
    const ProcessResult listed =
        runInfo({form, named, "disks/other.d88", "disks/x/one.d88", "disks/y/z/two.d88", named});
    EXPECT_EQ(walked.exitStatus, listed.exitStatus);
    EXPECT_EQ(walked.out, listed.out);
    EXPECT_EQ(walked.err, "");
  }

  // An empty folder holds nothing to list.
  fs::create_directory(work.path() / "empty");
  const ProcessResult empty = runInfo({"--brief", "empty"});
  EXPECT_EQ(empty.exitStatus, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
}

// A folder that can't be read is an error line, as a file that can't be
// opened is, whether it was named or found in the walk, and the status is
// 1; what else there is is listed.
TEST_F(D88infoFoldersTest, FolderThatCantBeReadIsAnErrorLine) {
  if (!kHaveUnprivilegedRun || !kHaveUmask) GTEST_SKIP() << "no permissions that bind a child";
  const Bytes image = buildDisk(sampleSystemDisk());
  put("disks/a.d88", image);
  put("disks/locked/b.d88", image);
  put("disks/secret.d88", image);
  put("disks/z.d88", image);
  fs::permissions(work.path(), fs::perms::all);
  fs::permissions(work.path() / "disks/locked", fs::perms::none);
  fs::permissions(work.path() / "disks/secret.d88", fs::perms::none);
  ProcessOptions unprivileged;
  unprivileged.unprivileged = true;
  const std::string denied = std::strerror(EACCES);

  const ProcessResult walked = runInfo({"--brief", "disks"}, unprivileged);
  EXPECT_EQ(walked.exitStatus, 1);
  EXPECT_EQ(walked.err, "d88info: cannot open disks/locked: " + denied +
                            "\nd88info: cannot open disks/secret.d88: " + denied + "\n");
  EXPECT_EQ(linePaths(walked.out, ": disk "),
            (std::vector<std::string>{"disks/a.d88", "disks/z.d88"}));

  const ProcessResult named = runInfo({"--json", "disks/locked"}, unprivileged);
  EXPECT_EQ(named.exitStatus, 1);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err, "d88info: cannot open disks/locked: " + denied + "\n");

  // So that the folder can be removed by a user that isn't root.
  fs::permissions(work.path() / "disks/locked", fs::perms::owner_all);
}

}  // namespace
