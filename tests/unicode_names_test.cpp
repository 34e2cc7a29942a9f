// End-to-end tests of both commands on images whose names hold characters
// outside ASCII, in a folder with a Japanese name: the image is opened, the
// outputs are cut byte for byte, and every line and JSON field that names
// the image spells it as given. On Windows (under Wine) the suite runs once
// per locale in tests/CMakeLists.txt, so that each name lies outside the
// ANSI code page in one of them: a program that took its arguments or
// opened its files in the ANSI code page would lose those characters.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

struct Name {
  const char* script;
  const char* file;
};
// Japanese (outside a Western ANSI code page), Korean and accented Latin
// (outside the Japanese one) and an emoji (outside every ANSI code page and
// outside UTF-16's single units).
const std::vector<Name> kNames = {
    {"Japanese", "ウルティマ.d88"},
    {"Korean", "울티마 IV.d88"},
    {"accented Latin", "Ultima Quatrième Édition ç.d88"},
    {"emoji", "🎮 Ultima.d88"},
};
constexpr char kFolder[] = "山田のゲーム";

// The number of characters of UTF-8 `text`, as Windows counts a path's
// length (none here lies outside UTF-16's single units).
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

class UnicodeNamesTest : public D88cutTest {
 protected:
  void SetUp() override {
    // The suite runs under the locale it was registered with (Wine takes
    // the ANSI code page from the locale's name)...
    if (const char* expected = std::getenv("D88_TEST_ANSI_CODE_PAGE")) {
      ASSERT_EQ(ansiCodePage(), std::atoi(expected)) << "the locale was not passed on";
    }
    // ...and that locale is installed: Wine maps the names to the Linux
    // file system through it, and without it can't make the folder.
    std::error_code error;
    fs::create_directory(folder, error);
    ASSERT_FALSE(error) << "cannot make " << kFolder << ": " << error.message()
                        << "; is the locale generated (locale-gen)?";
  }

  ProcessResult runIn(const fs::path& dir, const char* command, std::vector<std::string> args) {
    args.insert(args.begin(), command);
    return runProcess(args, dir);
  }

  // Every output in `dir` holds the run the sample disk gives.
  void expectOutputsIn(const fs::path& dir) {
    for (const Output& output : kOutputs) {
      SCOPED_TRACE(output.name);
      EXPECT_TRUE(readFile((dir / output.name).string()) ==
                  sampleRunData(output.track, output.r, output.sectors));
    }
  }

  const fs::path folder = work.path() / fs::u8path(kFolder);
};

TEST_F(UnicodeNamesTest, D88cutOpensAndNamesTheImage) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.script);
    const std::string image = (folder / fs::u8path(name.file)).string();
    writeFile(image, buildDisk(sampleSystemDisk()));
    // By a name relative to the folder, and by the whole path through it.
    for (const std::string& given : {std::string(name.file), image}) {
      for (const Output& output : kOutputs) fs::remove(folder / output.name);
      const ProcessResult cut = runIn(folder, kD88cutPath, {given});
      EXPECT_EQ(cut.exitStatus, 0) << cut.err;
      EXPECT_EQ(cut.out, recognitionAndProgress());
      EXPECT_EQ(cut.err, "");
      expectOutputsIn(folder);
    }

    const std::string missing = (folder / fs::u8path(std::string("missing ") + name.file)).string();
    const ProcessResult notThere = runIn(folder, kD88cutPath, {missing});
    EXPECT_EQ(notThere.exitStatus, 1);
    EXPECT_EQ(notThere.err,
              kOpenError + "cannot open " + missing + ": No such file or directory\n");

    DiskLayout other = sampleSystemDisk();
    findSector(other, 0, 1)->data.assign(256, 0);
    const std::string otherDisk = (folder / fs::u8path(std::string("other ") + name.file)).string();
    writeFile(otherDisk, buildDisk(other));
    const ProcessResult none = runIn(folder, kD88cutPath, {otherDisk});
    EXPECT_EQ(none.exitStatus, 0);
    EXPECT_EQ(none.err, "no system disk found in " + otherDisk + "\n");

    const std::string empty = (folder / fs::u8path(std::string("empty ") + name.file)).string();
    writeFile(empty, {});
    const ProcessResult noImage = runIn(folder, kD88cutPath, {empty});
    EXPECT_EQ(noImage.err, empty + " is not a D88 image (it is empty)\n");
  }
}

TEST_F(UnicodeNamesTest, D88infoOpensAndNamesTheImage) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.script);
    const std::string image = (folder / fs::u8path(name.file)).string();
    DiskLayout damaged = sampleSystemDisk();
    findSector(damaged, 10, 3)->status = 0xB0;
    writeFile(image, buildDisk(damaged));

    const ProcessResult brief = runIn(folder, kD88infoPath, {"--brief", name.file});
    EXPECT_EQ(brief.exitStatus, 0) << brief.err;
    EXPECT_EQ(brief.out.rfind(std::string(name.file) + ": disk 0: ", 0), 0u) << brief.out;

    const ProcessResult check = runIn(folder, kD88infoPath, {"--check", image});
    EXPECT_EQ(check.exitStatus, 3) << check.err;
    EXPECT_EQ(check.out.rfind(image + ": disk 0: crc-error: ", 0), 0u) << check.out;

    // The JSON document parses only if it is valid UTF-8.
    const ProcessResult json = runIn(folder, kD88infoPath, {"--json", image});
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    const Json document = Json::parse(json.out);
    EXPECT_EQ(document["image"], image);

    const std::string missing = (folder / fs::u8path(std::string("missing ") + name.file)).string();
    const ProcessResult notThere = runIn(folder, kD88infoPath, {missing});
    EXPECT_EQ(notThere.exitStatus, 1);
    EXPECT_EQ(notThere.err, "d88info: cannot open " + missing + ": No such file or directory\n");
  }
}

// A folder with a Japanese name, walked by d88info: every name arrives
// whole, and the files come in byte order of their UTF-8 paths. In UTF-16
// the emoji (D83C DFAE) would sort before the full-width letters (FF35);
// in UTF-8 (F0 9F, EF BC) it sorts after them.
TEST_F(UnicodeNamesTest, D88infoWalksAFolderInByteOrderOfItsUtf8Names) {
  const Bytes image = buildDisk(sampleSystemDisk());
  fs::create_directory(folder / fs::u8path("セーブ"));
  for (const Name& name : kNames) writeFile((folder / fs::u8path(name.file)).string(), image);
  writeFile((folder / fs::u8path("ＵＬＴＩＭＡ.d88")).string(), image);
  writeFile((folder / fs::u8path("セーブ/ウルティマ.d88")).string(), image);
  const std::string in = std::string(kFolder) + "/";
  const std::vector<std::string> expected = {in + "Ultima Quatrième Édition ç.d88",
                                             in + "ウルティマ.d88",
                                             in + "セーブ/ウルティマ.d88",
                                             in + "울티마 IV.d88",
                                             in + "ＵＬＴＩＭＡ.d88",
                                             in + "🎮 Ultima.d88"};

  const ProcessResult brief = runIn(work.path(), kD88infoPath, {"--brief", kFolder});
  EXPECT_EQ(brief.exitStatus, 0) << brief.err;
  EXPECT_EQ(brief.err, "");
  std::vector<std::string> listed;
  std::istringstream lines(brief.out);
  for (std::string line; std::getline(lines, line);)
    listed.push_back(line.substr(0, line.find(": disk 0: ")));
  EXPECT_EQ(listed, expected);

  // The JSON documents parse only if every name is valid UTF-8.
  const ProcessResult json = runIn(work.path(), kD88infoPath, {"--json", kFolder});
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  std::vector<std::string> images;
  std::istringstream documents(json.out);
  for (std::string line; std::getline(documents, line);) {
    images.push_back(Json::parse(line)["image"]);
  }
  EXPECT_EQ(images, expected);
}

// A path of more than 260 characters, the old limit of Windows paths, as
// the image's path. (The folder a program starts in can't be as long:
// CreateProcess refuses it, on Windows as under Wine.)
TEST_F(UnicodeNamesTest, PathLongerThan260CharactersWorks) {
  fs::path deep = folder;
  while (characters(deep.string()) <= 300)
    deep /= fs::u8path("長いフォルダの名前-0123456789-abcdefghij");
  fs::create_directories(deep);
  const std::string image = (deep / fs::u8path(kNames[0].file)).string();
  ASSERT_GT(characters(image), 260u);
  writeFile(image, buildDisk(sampleSystemDisk()));

  const ProcessResult cut = runIn(folder, kD88cutPath, {image});
  EXPECT_EQ(cut.exitStatus, 0) << cut.err;
  EXPECT_EQ(cut.out, recognitionAndProgress());
  expectOutputsIn(folder);

  const ProcessResult json = runIn(folder, kD88infoPath, {"--json", image});
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  EXPECT_EQ(Json::parse(json.out)["image"], image);
}

}  // namespace
