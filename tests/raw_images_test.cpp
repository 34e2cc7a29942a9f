// Raw sector images end to end: d88cut cuts the system disk from one, and
// every form of d88info says it is one, groups it with the D88 disk of the
// same sectors and never with a raw image whose sectors differ.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/image_archive.h"
#include "archive_builder.h"
#include "d88info_harness.h"

namespace {

constexpr std::size_t kRaw2D = 40 * 2 * 16 * 256;
constexpr std::size_t k720K = 80 * 2 * 9 * 512;
constexpr char kRaw2DWords[] = "raw sector image, geometry 40/2/16/256, from its size";

Bytes sampleRaw() { return rawImageOf(sampleSystemDisk(), 80); }

// An MSX-DOS disk with `text` in its root directory's first sector (byte
// 2048 is in the FAT's copy on a 720 KB disk, data that differs between
// versions of one disk), and a track offset that a D88 reading would walk.
Bytes msxVersion(const std::string& text) {
  Bytes image = msxDosImage(k720K, BootParameters{});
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
  const ProcessResult result = cut(msxDosImage(k720K + 512, BootParameters{}));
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
    const std::string path = std::string(D88_IMAGES_DIR) + "/" + c.file + ".xz";
    const ProcessResult result = runInfo({"--brief", path});
    EXPECT_EQ(
        result.out.rfind(path + ":" + c.file + ": disk 0: raw sector image, " + c.words +
                             ", 2DD (0x10), laid out as 2DD, 160 formatted tracks, 0 findings",
                         0),
        0u)
        << result.out << result.err;
  }
}

// Images as mtools' mformat writes them, the way DOS formats a disk: each
// is read by its boot sector, with the geometry mformat was asked for.
TEST_F(RawImages, DisksFormattedByMtoolsAreReadByTheirBootSector) {
  if (std::string(MFORMAT_PATH).empty()) {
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
    std::vector<std::string> argv = {MFORMAT_PATH, "-C", "-i", disk};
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

}  // namespace
