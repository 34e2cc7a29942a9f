// d88info --extract end to end: the files of a FAT12 disk built byte by
// byte written out whole under safe names, never over a file that is there
// unless --force, never outside the folder named, damaged files salvaged
// and said to be; and the rule that makes names safe.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "d88info_harness.h"
#include "fat12_fixture.h"
#include "output/safe_name.h"
#include "test_paths.h"

namespace {

using namespace fat12_fixture;

TEST(SafeFileName, KeepsWhatIsSafeAndReplacesTheRest) {
  struct Case {
    const char* name;
    const char* safe;
  };
  for (const Case& c : {
           Case{"GAME.BAS", "GAME.BAS"},
           Case{"\xEF\xBD\xB9\xEF\xBE\x9E.TXT", "\xEF\xBD\xB9\xEF\xBE\x9E.TXT"},  // ｹﾞ
           Case{"../up", ".._up"},
           Case{"..", "__"},
           Case{"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
           Case{"\x1B]0;title\x07", "_]0;title_"},
           Case{"evil\xE2\x80\xAEtxt.exe", "evil_txt.exe"},  // U+202E
           Case{"\xC2\x9B"
                "2J",
                "_2J"},             // C1 CSI
           Case{"\xFF\xC3", "__"},  // no UTF-8
           Case{"name. ", "name__"},
           Case{"", "_"},
           Case{"CON", "_CON"},
           Case{"con.txt", "_con.txt"},
           Case{"LPT9.BAS", "_LPT9.BAS"},
           Case{"COM0", "COM0"},
           Case{"CONSOLE", "CONSOLE"},
       }) {
    EXPECT_EQ(safeFileName(c.name), c.safe) << c.name;
  }
}

TEST(DistinctNames, TellNamesApartAsWindowsComparesThem) {
  DistinctNames names;
  EXPECT_EQ(names.take("GAME.BAS"), "GAME.BAS");
  EXPECT_EQ(names.take("game.bas"), "game~2.bas");
  EXPECT_EQ(names.take("GAME.BAS"), "GAME~3.BAS");
  EXPECT_EQ(names.take("GAME~2.BAS"), "GAME~2~2.BAS");
  EXPECT_EQ(names.take(".profile"), ".profile");
  EXPECT_EQ(names.take(".PROFILE"), ".PROFILE~2");
}

// `path` with the system's separator, as the lines show it.
std::string shown(const std::string& path) {
  return std::filesystem::path(path).make_preferred().string();
}

class Extract : public D88infoTest {
 protected:
  // A disk with GAME.BAS (2,500 bytes in clusters 2, 3, 5), a file named
  // CON.TXT, one whose name holds ESC [ 2 J, and BROKEN.DAT, whose size
  // says 3,000 bytes and whose chain holds one cluster.
  Bytes disk() {
    Bytes raw = emptyDisk();
    setEntry(raw, 0, "GAME    BAS", 0x20, 2, 2500);
    setChain(raw, {2, 3, 5});
    for (std::size_t i = 0; i < game.size(); ++i) game[i] = static_cast<std::uint8_t>(i * 7);
    std::copy(game.begin(), game.begin() + 2048, raw.begin() + clusterOffset(2));
    std::copy(game.begin() + 2048, game.end(), raw.begin() + clusterOffset(5));
    setEntry(raw, 1, "CON     TXT", 0x20, 6, 4);
    setChain(raw, {6});
    std::fill_n(raw.begin() + clusterOffset(6), 4, 'c');
    setEntry(raw, 2, "\x1B[2J    TXT", 0x20, 7, 1);
    setChain(raw, {7});
    setEntry(raw, 3, "BROKEN  DAT", 0x20, 8, 3000);
    setChain(raw, {8});
    std::fill_n(raw.begin() + clusterOffset(8), kClusterBytes, 'b');
    return raw;
  }
  Bytes game = Bytes(2500);
};

TEST_F(Extract, WritesEachFileWholeUnderASafeNameAndSalvagesTheDamaged) {
  writeFile(work.file("fat.img"), disk());
  const ProcessResult result = runInfo({"--extract", "out", "fat.img"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "fat.img disk 0: GAME.BAS -> " + shown("out/fat.img/disk0/GAME.BAS") +
                "\n"
                "fat.img disk 0: CON.TXT -> " +
                shown("out/fat.img/disk0/_CON.TXT") +
                "\n"
                "fat.img disk 0: \\x1B[2J.TXT -> " +
                shown("out/fat.img/disk0/_x1B[2J.TXT") +
                "\n"
                "fat.img disk 0: BROKEN.DAT -> " +
                shown("out/fat.img/disk0/BROKEN.DAT") +
                " (damaged: its size, 3000 bytes, takes 3 clusters, but its chain has 1; "
                "written as the 1024 bytes its sectors hold, not its size of 3000)\n");
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/GAME.BAS")), game);
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/_CON.TXT")), Bytes(4, 'c'));
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/BROKEN.DAT")), Bytes(1024, 'b'));
  // Nothing else, no temporary file left.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(work.file("out"))) {
    written.push_back(entry.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"BROKEN.DAT", "GAME.BAS", "_CON.TXT", "_x1B[2J.TXT",
                                               "disk0", "fat.img"}));
}

// A Hu-BASIC file whose attributes' words hold a "d" (read-only) is a
// file, not a folder: a raw 2D image (40 cylinders, 2 heads, 16 records of
// 256 bytes) with the table in record 14, the directory from record 16 and
// GAME.Bin in cluster 2 (records 32..33, 0x81).
TEST_F(Extract, ABasicFileIsWrittenWhateverItsAttributesSay) {
  Bytes raw(40 * 2 * 16 * 256, 0xE5);
  const std::size_t table = 14 * 256, directory = 16 * 256, cluster2 = 32 * 256;
  std::fill_n(raw.begin() + table, 256, 0x00);
  std::fill_n(raw.begin() + directory, 16 * 256, 0xFF);
  raw[table] = 0x01;      // cluster 0 -> 1
  raw[table + 1] = 0x8F;  // cluster 1 ends the system's chain
  raw[table + 2] = 0x81;  // cluster 2: records 0..1 used
  // Binary and read-only (0x41), the name and extension, no password
  // (0x20), 300 bytes, loaded at 0x3000, run at 0x3010; no date (0xFF).
  const char entry[] = "\x41GAME         Bin\x20\x2C\x01\x00\x30\x10\x30";
  std::copy(entry, entry + 0x18, raw.begin() + directory);
  raw[directory + 0x1E] = 2;  // the first cluster: 2, and 0 above its low seven bits
  raw[directory + 0x1F] = 0;
  for (std::size_t i = 0; i < 300; ++i) raw[cluster2 + i] = static_cast<std::uint8_t>(i * 3);
  writeFile(work.file("hu.2d"), raw);
  const ProcessResult listing = runInfo({"--files", "hu.2d"});
  EXPECT_NE(
      listing.out.find("    GAME.Bin: 300 bytes, binary read-only, load 0x3000, run 0x3010, "),
      std::string::npos)
      << listing.out;
  const ProcessResult result = runInfo({"--extract", "out", "hu.2d"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "hu.2d disk 0: GAME.Bin -> " + shown("out/hu.2d/disk0/GAME.Bin") + "\n");
  EXPECT_EQ(readFile(work.file("out/hu.2d/disk0/GAME.Bin")),
            Bytes(raw.begin() + cluster2, raw.begin() + cluster2 + 300));
}

TEST_F(Extract, AFileThereIsLeftAloneUnlessForced) {
  writeFile(work.file("fat.img"), disk());
  std::filesystem::create_directories(work.file("out/fat.img/disk0"));
  writeFile(work.file("out/fat.img/disk0/GAME.BAS"), Bytes(3, 'x'));
  const ProcessResult kept = runInfo({"--extract", "out", "fat.img"});
  EXPECT_EQ(kept.exitStatus, 1);
  EXPECT_EQ(kept.err, "d88info: cannot write " + shown("out/fat.img/disk0/GAME.BAS") +
                          ": File exists (--force replaces it)\n");
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/GAME.BAS")), Bytes(3, 'x'));
  // The others are written.
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/_CON.TXT")), Bytes(4, 'c'));
  const ProcessResult forced = runInfo({"--extract", "out", "--force", "fat.img"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/GAME.BAS")), game);
}

// The files and folders under `root`, by their paths below it.
std::set<std::string> filesUnder(const std::filesystem::path& root) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    found.insert(entry.path().lexically_relative(root).generic_string());
  }
  return found;
}

// The fault shim loaded into the command (POSIX): a signal in the middle
// of a write, or every fsync failing.
ProcessOptions withShim(std::vector<std::string> settings) {
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  settings.push_back(std::string("LD_PRELOAD=") + kSignalShimPath);
  settings.push_back(std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
                     ":verify_asan_link_order=0");
  ProcessOptions options;
  options.environment = settings;
  return options;
}

// The files are written together, several temporary files at once before
// they are renamed: a signal while the second is written ends the run with
// no temporary file left (the signal is sent to the process, and is
// handled on whichever thread the system picks: the files named before it
// is handled stay, whole), and a flush that fails leaves each name as it
// was.
TEST_F(Extract, ASignalOrAFailedFlushLeavesNoTemporaryFile) {
  if (!kHaveSignals) GTEST_SKIP() << "no fault shim";
  writeFile(work.file("fat.img"), disk());
  const ProcessResult signalled =
      runInfo({"--extract", "out", "fat.img"},
              withShim({"D88_SHIM_SIGNAL=15", "D88_SHIM_SIGNAL_AT_WRITE=2"}));
  EXPECT_EQ(signalled.signal, 15);
  const std::map<std::string, Bytes> whole = {{"fat.img/disk0/GAME.BAS", game},
                                              {"fat.img/disk0/_CON.TXT", Bytes(4, 'c')}};
  for (const std::string& name : filesUnder(work.file("out"))) {
    if (name == "fat.img" || name == "fat.img/disk0") continue;
    ASSERT_EQ(whole.count(name), 1u) << name << " is left";
    EXPECT_EQ(readFile(work.file("out/" + name)), whole.at(name)) << name;
  }
  const ProcessResult failed =
      runInfo({"--extract", "out2", "fat.img"}, withShim({"D88_SHIM_FAIL_FSYNC=1"}));
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_EQ(failed.out, "");
  std::string err;
  for (const char* name : {"GAME.BAS", "_CON.TXT", "_x1B[2J.TXT", "BROKEN.DAT"}) {
    err += "d88info: cannot write " + shown(std::string("out2/fat.img/disk0/") + name) +
           ": Input/output error\n";
  }
  EXPECT_EQ(failed.err, err);
  EXPECT_EQ(filesUnder(work.file("out2")), (std::set<std::string>{"fat.img", "fat.img/disk0"}));
}

TEST_F(Extract, NothingIsWrittenThroughALinkOutOfTheFolder) {
  writeFile(work.file("fat.img"), disk());
  std::filesystem::create_directories(work.file("out"));
  std::filesystem::create_directories(work.file("elsewhere"));
  std::error_code error;
  std::filesystem::create_directory_symlink("../elsewhere", work.file("out/fat.img"), error);
  if (error) GTEST_SKIP() << "no symbolic link to a folder can be made here: " << error.message();
  const ProcessResult result = runInfo({"--extract", "out", "fat.img"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("d88info: cannot write " + shown("out/fat.img") +
                            ": it is there and is no folder\n"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(std::filesystem::is_empty(work.file("elsewhere")));
}

TEST_F(Extract, ImagesOfOneNameGetFoldersOfTheirOwn) {
  std::filesystem::create_directories(work.file("a"));
  std::filesystem::create_directories(work.file("b"));
  writeFile(work.file("a/fat.img"), disk());
  writeFile(work.file("b/FAT.IMG"), disk());
  const ProcessResult result = runInfo({"--extract", "out", "a/fat.img", "b/FAT.IMG"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/GAME.BAS")), game);
  EXPECT_EQ(readFile(work.file("out/FAT~2.IMG/disk0/GAME.BAS")), game);
}

// Images extracted on several threads at once keep the order they were
// named in: in their folders' names, their lines and their errors.
TEST_F(Extract, ManyImagesAtOnceKeepTheirOrder) {
  const auto folderOf = [](int i) {
    return i == 0 ? std::string("fat.img") : "fat~" + std::to_string(i + 1) + ".img";
  };
  std::vector<std::string> args = {"--extract", "out"};
  std::string out, err;
  for (int i = 0; i < 8; ++i) {
    const std::string image = "d" + std::to_string(i) + "/fat.img";
    std::filesystem::create_directories(work.file("d" + std::to_string(i)));
    writeFile(work.file(image), disk());
    args.push_back(image);
    const std::string game = "out/" + folderOf(i) + "/disk0/GAME.BAS";
    if (i % 3 == 2) {
      // Images 2 and 5 have a GAME.BAS there already.
      std::filesystem::create_directories(work.file("out/" + folderOf(i) + "/disk0"));
      writeFile(work.file(game), Bytes(1, 'x'));
      err += "d88info: cannot write " + shown(game) + ": File exists (--force replaces it)\n";
    } else {
      out += image + " disk 0: GAME.BAS -> " + shown(game) + "\n";
    }
    out += image + " disk 0: CON.TXT -> " + shown("out/" + folderOf(i) + "/disk0/_CON.TXT") + "\n";
    out += image + " disk 0: \\x1B[2J.TXT -> " +
           shown("out/" + folderOf(i) + "/disk0/_x1B[2J.TXT") + "\n";
    out += image + " disk 0: BROKEN.DAT -> " + shown("out/" + folderOf(i) + "/disk0/BROKEN.DAT") +
           " (damaged: its size, 3000 bytes, takes 3 clusters, but its chain has 1; "
           "written as the 1024 bytes its sectors hold, not its size of 3000)\n";
  }
  const ProcessResult result = runInfo(args);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
}

TEST_F(Extract, OneDiskAndTheFilesNamedOnly) {
  writeFile(work.file("fat.img"), disk());
  const ProcessResult result =
      runInfo({"--extract", "out", "--disk", "0", "fat.img", "game.bas", "MISSING.TXT"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "fat.img disk 0: GAME.BAS -> " + shown("out/fat.img/disk0/GAME.BAS") + "\n");
  EXPECT_EQ(result.err, "d88info: fat.img disk 0 has no file MISSING.TXT\n");
  EXPECT_EQ(readFile(work.file("out/fat.img/disk0/GAME.BAS")), game);
  EXPECT_FALSE(std::filesystem::exists(work.file("out/fat.img/disk0/_CON.TXT")));
  const ProcessResult noDisk = runInfo({"--extract", "out", "--disk", "1", "fat.img"});
  EXPECT_EQ(noDisk.exitStatus, 1);
  EXPECT_EQ(noDisk.err, "d88info: fat.img has no disk 1\n");
}

TEST_F(Extract, OptionsThatDontGoWithItAreRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--extract", "out", "--json", "x.img"},
           {"--extract", "", "x.img"},
           {"--force", "x.img"},
           {"--disk", "0", "x.img"},
           {"--extract", "out", "--disk", "64", "x.img"},
       }) {
    const ProcessResult result = runInfo(args);
    EXPECT_EQ(result.exitStatus, 2) << args[0];
    EXPECT_FALSE(std::filesystem::exists(work.file("out")));
  }
}

}  // namespace
