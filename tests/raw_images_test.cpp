// Raw sector images end to end: d88cut cuts the system disk from one, and
// every form of d88info says it is one, groups it with the D88 disk of the
// same sectors and never with a raw image whose sectors differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/image_archive.h"
#include "archive_builder.h"
#include "d88/raw_image.h"
#include "d88info_harness.h"
#include "inspect/digest.h"
#include "test_paths.h"

namespace {

constexpr std::size_t kRaw2D = 40 * 2 * 16 * 256;
constexpr std::size_t k720K = 80 * 2 * 9 * 512;
constexpr char kRaw2DWords[] = "raw sector image, geometry 40/2/16/256, from its size";

Bytes sampleRaw() { return rawImageOf(sampleSystemDisk(), 80); }

// An MSX-DOS disk with `text` in its root directory's first sector (byte
// 2048 is in the FAT's copy on a 720 KB disk, data that differs between
// versions of one disk), and a track offset that a D88 reading would walk.
Bytes msxVersion(const std::string& text) {
  Bytes image = msxDosImage(k720K, BpbFields{});
  putFixed32(image, kTrackTableField + 4 * 20, 4096);
  std::copy(text.begin(), text.end(), image.begin() + 2048);
  return image;
}

class RawImages : public D88infoTest {
 protected:
  // d88info's JSON document of the file at `path`.
  Json inspectJsonOf(const std::string& path) {
    const ProcessResult result = runInfo({"--json", path});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return Json::parse(result.out, nullptr, false);
  }
};

TEST_F(RawImages, D88cutCutsTheSystemDiskFromARaw2DImage) {
  const ProcessResult result = cut(sampleRaw());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "reading " + imagePath + " as a " + kRaw2DWords + "\n" + recognitionAndProgress());
  EXPECT_EQ(workFiles(), allFiles());
  expectOutputs();
}

TEST_F(RawImages, D88cutNamesARawImageOfNoKnownGeometry) {
  const ProcessResult result = cut(msxDosImage(k720K + 512, BpbFields{}));
  EXPECT_EQ(result.exitStatus, 0);  // nothing recognised, nothing to cut
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, imagePath +
                            " is not a D88 image (it looks like a raw sector image of 737792 "
                            "bytes)\n");
}

TEST_F(RawImages, EveryFormSaysWhatWasRead) {
  struct Case {
    std::vector<std::string> options;
    std::string wanted;
  };
  const Bytes raw = sampleRaw();
  for (const Case& c : {
           Case{{}, "  format         " + std::string(kRaw2DWords) + "; identifiers implied\n"},
           Case{{}, "  media type     2D (0x00), implied\n"},
           Case{{"-s"}, "    track  79: 16 x 256 B, C 39 H 1, R 1-16 in order, MFM\n"},
           Case{{"--map"}, std::string(kRaw2DWords)},
           Case{{"--brief"},
                imagePath + ": disk 0: " + kRaw2DWords +
                    ", 2D (0x00), laid out as 2D, 80 formatted tracks, 0 findings, "
                    "system disk, cuts completely, content "},
       }) {
    const ProcessResult result = inspect(raw, c.options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(c.wanted), std::string::npos)
        << (c.options.empty() ? "" : c.options[0]) << ":\n"
        << result.out;
    // A raw image has no header to list.
    EXPECT_EQ(result.out.find("size field"), std::string::npos);
    EXPECT_EQ(result.out.find("name \"\""), std::string::npos);
  }
}

TEST_F(RawImages, JsonGivesTheFormatGeometryAndTheFilesChecksums) {
  // 327,680 zero bytes: a raw 2D image, whose checksums are the file's
  // (zlib's CRC-32 and SHA-1 of those bytes), not those of the D88 disk it
  // is read as.
  const Json document = inspectJson(Bytes(kRaw2D, 0));
  EXPECT_EQ(document["format"], "raw");
  const Json& disk = document["disks"][0];
  EXPECT_EQ(disk["geometry"], (Json{{"cylinders", 40},
                                    {"heads", 2},
                                    {"sectorsPerTrack", 16},
                                    {"sectorBytes", 256},
                                    {"from", "size"},
                                    {"identifiersImplied", true}}));
  EXPECT_TRUE(disk["sizeField"].is_null());
  EXPECT_EQ(disk["crc32"], "8e5c3d7a");
  EXPECT_EQ(disk["sha1"], "bafcbe972b6e69cd415ded38cb995f1bca983929");
  EXPECT_EQ(inspectJson(buildDisk(sampleSystemDisk()))["format"], "d88");
}

TEST_F(RawImages, DuplicatesGroupARawDumpWithItsD88AndNeverDifferentSectors) {
  std::vector<std::string> args = {"--duplicates"};
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"sample.d88", buildDisk(sampleSystemDisk())}, {"sample.2d", sampleRaw()},
      {"msx-a.dsk", msxVersion("version A")},        {"msx-b.dsk", msxVersion("version B")},
      {"msx-a-copy.dsk", msxVersion("version A")},   {"msx-c.dsk", msxVersion("version C, longer")},
  };
  for (const auto& [name, bytes] : files) {
    writeFile(work.file(name), bytes);
    args.push_back(work.file(name));
  }
  const ProcessResult result = runInfo(args);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string& out = result.out;
  EXPECT_NE(out.find("  " + work.file("sample.d88") + ": disk 0, name \"SAMPLE SYSTEM\"\n  " +
                     work.file("sample.2d") + ": disk 0, raw sector image\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  " + work.file("msx-a.dsk") + ": disk 0, raw sector image\n  " +
                     work.file("msx-a-copy.dsk") + ": disk 0, raw sector image\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("msx-b"), std::string::npos) << out;
  EXPECT_EQ(out.find("msx-c"), std::string::npos) << out;
}

TEST_F(RawImages, ArchiveMembersAreJudgedByTheRuleForFiles) {
  if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
  // A member named neither as a D88 nor as a raw image, found by its
  // length; the same bytes unpacked are read the same way.
  const Bytes zip = buildArchive(ArchiveKind::kZipDeflated, {{"DISK", sampleRaw()}});
  ASSERT_FALSE(zip.empty());
  const std::string zipPath = work.file("disk.zip");
  writeFile(zipPath, zip);
  const ProcessResult listed = runInfo({"--brief", zipPath});
  EXPECT_NE(listed.out.find(zipPath + ":DISK: disk 0: " + kRaw2DWords), std::string::npos)
      << listed.out << listed.err;
  const ProcessResult cutFromZip = run({zipPath});
  EXPECT_EQ(cutFromZip.exitStatus, 0) << cutFromZip.err;
  EXPECT_EQ(cutFromZip.out.rfind("reading DISK in " + zipPath + " as a " + kRaw2DWords, 0), 0u)
      << cutFromZip.out;
  expectOutputs({}, {});
}

TEST_F(RawImages, GeometryOptionReadsAnyLength) {
  // 10 cylinders, 1 head, 4 sectors of 1,024 bytes: no length of the table.
  const Bytes raw(10 * 1 * 4 * 1024, 0x4E);
  const ProcessResult unread = inspect(raw, {"--brief"});
  EXPECT_NE(unread.out.find("not a D88 image"), std::string::npos) << unread.out;
  const ProcessResult read = inspect(raw, {"--brief", "--geometry", "10/1/4/1024"});
  EXPECT_NE(read.out.find("raw sector image, geometry 10/1/4/1024, from --geometry, 1D (0x30)"),
            std::string::npos)
      << read.out;
  const ProcessResult joined = inspect(raw, {"--brief", "--geometry=10/1/4/1024"});
  EXPECT_EQ(joined.out, read.out);
  // In a folder, such a file is listed, not counted with the files that are
  // no image.
  std::filesystem::create_directory(work.file("folder"));
  writeFile(work.file("folder") + "/odd.img", raw);
  const ProcessResult folder =
      runInfo({"--brief", "--geometry", "10/1/4/1024", work.file("folder")});
  EXPECT_NE(folder.out.find("odd.img: disk 0: raw sector image, geometry 10/1/4/1024"),
            std::string::npos)
      << folder.out;
  EXPECT_EQ(folder.out.find("not listed"), std::string::npos) << folder.out;
  const ProcessResult wrong = runInfo({"--geometry", "10/1/4", imagePath});
  EXPECT_EQ(wrong.exitStatus, 2);
  EXPECT_EQ(wrong.err.rfind("d88info: --geometry takes C/H/S/BYTES", 0), 0u) << wrong.err;
}

// Raw images of real disks, kept xz-compressed: one with an MSX-DOS boot
// sector, one of spaces and text with none.
TEST_F(RawImages, RealRawImagesAreReadAsRaw) {
  if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
  struct Case {
    const char* file;
    const char* words;
  };
  for (const Case& c :
       {Case{"tablacusdiskrom-rom-72877d6.dsk", "geometry 80/2/9/512, from its boot sector"},
        Case{"forth80d-disk0-8a7d9f6.img", "geometry 80/2/9/512, from its size"}}) {
    const std::string path = std::string(kImagesDir) + "/" + c.file + ".xz";
    const ProcessResult result = runInfo({"--brief", path});
    EXPECT_EQ(
        result.out.rfind(path + ":" + c.file + ": disk 0: raw sector image, " + c.words +
                             ", 2DD (0x10), laid out as 2DD, 160 formatted tracks, 0 findings",
                         0),
        0u)
        << result.out << result.err;
  }
}

// The FAT12 of a real FM Towns disk (its boot sector starts "IPL4"), as
// mtools' mdir and mcopy read the same sectors: 13 files, 1,006,592 bytes
// free, and the files' SHA-1s of what mcopy copies out.
TEST_F(RawImages, RealFmTownsDiskListsItsFiles) {
  const Json document = inspectJsonOf(std::string(kImagesDir) + "/townsemu-util.d77");
  const Json listed = Json::parse(
      runInfo({"--json", "--files", std::string(kImagesDir) + "/townsemu-util.d77"}).out);
  const Json& fileSystem = listed["disks"][0]["fileSystem"];
  EXPECT_EQ(fileSystem["kind"], "FAT12");
  EXPECT_EQ(fileSystem["label"], "AOMORI");
  EXPECT_EQ(fileSystem["freeBytes"], 1006592);
  EXPECT_EQ(fileSystem["files"].size(), 13u);
  EXPECT_EQ(fileSystem["files"][0]["name"], "FTCLIENT.EXP");
  EXPECT_EQ(fileSystem["files"][0]["sha1"], "8895db32a0dc5e74ade066d40d84b04c4d2a7941");
  EXPECT_EQ(fileSystem["files"][9]["name"], "WIN31_95/TGMOUSE.EXE");
  EXPECT_EQ(fileSystem["files"][9]["sha1"], "2010e353cd46ec4b015a4a1de0ac78532196f013");
  // Without --files the document has no such key.
  EXPECT_FALSE(document["disks"][0].contains("fileSystem"));
}

// The real PC-88VA disk's FAT12, whose boot sector is code with no
// parameter block: read by its media byte (0xFE on 1,024-byte sectors) as
// mtools reads the same sectors with the PC-98's parameter block written
// into the boot sector: 10 files, 965,632 bytes free, and the SHA-1s of what
// mcopy copies out.
TEST_F(RawImages, RealPc88VaDiskWithoutAParameterBlockListsItsFiles) {
  const Json listed = Json::parse(
      runInfo({"--json", "--files", std::string(kImagesDir) + "/vaeg-sgpdemo.d88"}).out);
  const Json& fileSystem = listed["disks"][0]["fileSystem"];
  EXPECT_EQ(fileSystem["kind"], "FAT12");
  EXPECT_EQ(fileSystem["freeBytes"], 965632);
  ASSERT_EQ(fileSystem["files"].size(), 10u);
  EXPECT_EQ(fileSystem["files"][0]["name"], "SGPDEMO1.COM");
  EXPECT_EQ(fileSystem["files"][0]["sha1"], "0b3760b30aacd139926dc0d74c221fe552534de6");
  EXPECT_EQ(fileSystem["files"][9]["name"], "SGPD_7D.COM");
  EXPECT_EQ(fileSystem["files"][9]["sha1"], "a5729e1461e986a6c900304a183824c15ae46ef9");
  EXPECT_EQ(fileSystem["files"][9]["size"], 64842);
}

// Images as mtools' mformat writes them, the way DOS formats a disk: each
// is read by its boot sector, with the geometry mformat was asked for.
TEST_F(RawImages, DisksFormattedByMtoolsAreReadByTheirBootSector) {
  if (std::string(kMformatPath).empty()) {
    GTEST_SKIP() << "mtools' mformat is not on this machine (Debian: mtools)";
  }
  struct Case {
    std::vector<std::string> size;
    Json geometry;
  };
  const Case cases[] = {
      {{"-f", "360"}, {40, 2, 9, 512}},
      {{"-f", "720"}, {80, 2, 9, 512}},
      {{"-f", "1200"}, {80, 2, 15, 512}},
      {{"-f", "1440"}, {80, 2, 18, 512}},
      // PC-98 and X68000 2HD: 77 cylinders of 8 sectors of 1,024 bytes.
      {{"-t", "77", "-h", "2", "-s", "8", "-S", "3"}, {77, 2, 8, 1024}},
      // MSX 1DD: one side of 80 cylinders, 737,280 / 2 bytes.
      {{"-t", "80", "-h", "1", "-s", "9"}, {80, 1, 9, 512}},
  };
  for (const Case& c : cases) {
    const std::string disk = work.file("formatted.img");
    std::filesystem::remove(disk);
    std::vector<std::string> argv = {kMformatPath, "-C", "-i", disk};
    argv.insert(argv.end(), c.size.begin(), c.size.end());
    argv.push_back("::");
    const ProcessResult formatted = runProcess(argv, work.path());
    ASSERT_EQ(formatted.exitStatus, 0) << formatted.err;
    const Json document = inspectJsonOf(disk);
    EXPECT_EQ(document["format"], "raw") << c.geometry;
    const Json& geometry = document["disks"][0]["geometry"];
    EXPECT_EQ(Json({geometry["cylinders"], geometry["heads"], geometry["sectorsPerTrack"],
                    geometry["sectorBytes"]}),
              c.geometry);
    EXPECT_EQ(geometry["from"], "bootSector") << c.geometry;
    EXPECT_EQ(document["findings"], Json::array());
    std::filesystem::remove(disk);
  }
}

// Files that mtools' mcopy writes come back byte for byte, from the raw
// image and from the D88 disk of the same sectors.
TEST_F(RawImages, FilesWrittenByMtoolsComeBackFromBothForms) {
  if (std::string(kMformatPath).empty()) {
    GTEST_SKIP() << "mtools is not on this machine (Debian: mtools)";
  }
  const std::string mtools = std::filesystem::path(kMformatPath).parent_path().string();
  const std::string disk = work.file("fat.img");
  const auto tool = [&](std::vector<std::string> argv) {
    argv[0] = mtools + "/" + argv[0];
    const ProcessResult result = runProcess(argv, work.path());
    ASSERT_EQ(result.exitStatus, 0) << argv[0] << ": " << result.err;
  };
  tool({"mformat", "-C", "-f", "720", "-v", "COLLECTED", "-i", disk, "::"});
  tool({"mmd", "-i", disk, "::GAMES"});
  struct File {
    std::string name;  // as the disk holds it
    Bytes bytes;
  };
  std::vector<File> files = {{"README.TXT", Bytes(300, 'r')}, {"GAMES/BIG.BIN", Bytes(5000)}};
  for (std::size_t i = 0; i < files[1].bytes.size(); ++i) {
    files[1].bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
  }
  for (const File& file : files) {
    writeFile(work.file("source"), file.bytes);
    tool({"mcopy", "-i", disk, work.file("source"), "::" + file.name});
    std::filesystem::remove(work.file("source"));
  }
  const Bytes raw = readFile(disk);
  const std::optional<d88::RawGeometry> geometry = d88::geometryOfSize(raw.size());
  ASSERT_TRUE(geometry);
  const std::vector<std::uint8_t> d88 = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
  writeFile(work.file("fat.d88"), Bytes(d88.begin(), d88.end()));
  for (const std::string& path : {disk, work.file("fat.d88")}) {
    const ProcessResult result = runInfo({"--json", "--files", path});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Json fileSystem = Json::parse(result.out)["disks"][0]["fileSystem"];
    EXPECT_EQ(fileSystem["kind"], "FAT12") << path;
    EXPECT_EQ(fileSystem["label"], "COLLECTED") << path;
    for (const File& file : files) {
      const auto listed = std::find_if(fileSystem["files"].begin(), fileSystem["files"].end(),
                                       [&](const Json& each) { return each["name"] == file.name; });
      ASSERT_NE(listed, fileSystem["files"].end()) << file.name << " in " << path;
      Digest digest({DigestKind::kSha1});
      digest.add(file.bytes.data(), file.bytes.size());
      EXPECT_EQ((*listed)["sha1"], digest.hex(DigestKind::kSha1)) << file.name;
      EXPECT_EQ((*listed)["size"], file.bytes.size());
      EXPECT_EQ((*listed)["missingBytes"], 0);
      EXPECT_EQ((*listed)["damage"], Json::array());
    }
  }
  // --extract writes them as they went in, from both forms, into a folder
  // each, GAMES a folder in it.
  const ProcessResult extracted = runInfo({"--extract", "out", disk, work.file("fat.d88")});
  ASSERT_EQ(extracted.exitStatus, 0) << extracted.err;
  for (const char* image : {"fat.img", "fat.d88"}) {
    for (const File& file : files) {
      const std::string path = std::string("out/") + image + "/disk0/" + file.name;
      EXPECT_EQ(readFile(work.file(path)), file.bytes) << path;
      EXPECT_NE(extracted.out.find(": " + file.name + " -> " +
                                   std::filesystem::path(path).make_preferred().string() + "\n"),
                std::string::npos)
          << extracted.out;
    }
  }
  // The map marks each file's sectors with its letter, and the boot sector,
  // the FATs and the root folder (sectors 0..13) with #: the folder GAMES
  // at cluster 2 (sectors 14, 15), README.TXT at 3, BIG.BIN at 4..8.
  const ProcessResult map = runInfo({"--map", "--files", disk});
  EXPECT_NE(map.out.find("  files of the FAT12 file system: # its own sectors  A GAMES  "
                         "B GAMES/BIG.BIN  C README.TXT\n"
                         "  C   0 |#########|#####AACC|\n"
                         "  C   1 |BBBBBBBBB|B........|\n"),
            std::string::npos)
      << map.out;
  // A name of JIS X 0201 katakana, as the machines' own character set has
  // them: README.TXT's entry renamed to the bytes B1 B2 (ｱｲ).
  Bytes renamed = raw;
  const std::string entry = "README  TXT";
  const auto at = std::search(renamed.begin(), renamed.end(), entry.begin(), entry.end());
  ASSERT_NE(at, renamed.end());
  at[0] = 0xB1;
  at[1] = 0xB2;
  std::fill(at + 2, at + 8, ' ');
  writeFile(disk, renamed);
  const ProcessResult text = runInfo({"--files", disk});
  EXPECT_NE(text.out.find("  file system    FAT12, label \"COLLECTED\", 3 files, "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("    \xEF\xBD\xB1\xEF\xBD\xB2.TXT: 300 bytes, a, "), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("    GAMES/BIG.BIN: 5000 bytes, a, "), std::string::npos) << text.out;
  const Json listed = Json::parse(runInfo({"--json", "--files", disk}).out);
  // GAMES, the file in it, then the renamed file.
  const Json& renamedEntry = listed["disks"][0]["fileSystem"]["files"][2];
  EXPECT_EQ(renamedEntry["name"], "\xEF\xBD\xB1\xEF\xBD\xB2.TXT");
  EXPECT_EQ(renamedEntry["nameBytes"], Json({0xB1, 0xB2, 32, 32, 32, 32, 32, 32, 'T', 'X', 'T'}));
  EXPECT_NE(runInfo({"--brief", "--files", disk}).out.find(", FAT12 of 3 files\n"),
            std::string::npos);
  // A byte changed in the second FAT (sectors 4..6 of the 720 KB layout):
  // --check --files says so, --check alone looks at no file system.
  renamed[4 * 512 + 10] ^= 0x01;
  writeFile(disk, renamed);
  const ProcessResult checked = runInfo({"--check", "--files", disk});
  EXPECT_EQ(checked.exitStatus, 3);
  EXPECT_EQ(checked.out, disk +
                             ": disk 0: file-system-damaged: the FAT12 file system is damaged: "
                             "the two copies of the FAT differ\n");
  EXPECT_EQ(runInfo({"--check", disk}).exitStatus, 0);
}

// The same at the PC-98's 2HD geometry (77 cylinders, 8 sectors of 1,024
// bytes) and the MSX's one-sided 1DD (80 cylinders, 9 sectors of 512
// bytes, whose length a two-sided 360 KB disk shares): the D88 disk is
// made with the geometry the boot sector gives.
TEST_F(RawImages, FilesWrittenByMtoolsComeBackAtPc98AndMsxGeometries) {
  if (std::string(kMformatPath).empty()) {
    GTEST_SKIP() << "mtools is not on this machine (Debian: mtools)";
  }
  const std::string mtools = std::filesystem::path(kMformatPath).parent_path().string();
  struct Case {
    const char* name;
    std::vector<std::string> format;
    const char* geometry;
  };
  const Case cases[] = {
      {"pc98", {"-t", "77", "-h", "2", "-s", "8", "-S", "3"}, "77/2/8/1024"},
      {"msx1dd", {"-t", "80", "-h", "1", "-s", "9"}, "80/1/9/512"},
  };
  Bytes big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
  for (const Case& c : cases) {
    const std::string disk = work.file(std::string(c.name) + ".img");
    const auto tool = [&](std::vector<std::string> argv) {
      argv[0] = mtools + "/" + argv[0];
      const ProcessResult result = runProcess(argv, work.path());
      ASSERT_EQ(result.exitStatus, 0) << argv[0] << ": " << result.err;
    };
    std::vector<std::string> format = {"mformat", "-C", "-i", disk};
    format.insert(format.end(), c.format.begin(), c.format.end());
    format.push_back("::");
    tool(format);
    tool({"mmd", "-i", disk, "::DATA"});
    writeFile(work.file("source"), big);
    tool({"mcopy", "-i", disk, work.file("source"), "::DATA/BIG.BIN"});
    const Bytes raw = readFile(disk);
    const std::optional<d88::RawGeometry> geometry = d88::parseGeometry(c.geometry);
    ASSERT_TRUE(geometry);
    const std::vector<std::uint8_t> d88 = d88::d88FromRaw(raw.data(), raw.size(), *geometry);
    const std::string d88Path = work.file(std::string(c.name) + ".d88");
    writeFile(d88Path, Bytes(d88.begin(), d88.end()));
    const ProcessResult extracted = runInfo({"--extract", "out", disk, d88Path});
    ASSERT_EQ(extracted.exitStatus, 0) << c.name << ": " << extracted.err;
    for (const std::string& image : {std::string(c.name) + ".img", std::string(c.name) + ".d88"}) {
      EXPECT_EQ(readFile(work.file("out/" + image + "/disk0/DATA/BIG.BIN")), big) << image;
    }
  }
}

}  // namespace
