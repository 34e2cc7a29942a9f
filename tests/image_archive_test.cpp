// Tests of ImageArchive on archives and compressed files of every kind the
// tools are given: which members are read as images, in what order, with
// what bytes, and what damage and the member limit do; and of the loading
// of libarchive that it reads them through.

#include "archive/image_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_builder.h"
#include "d88_builder.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

const ArchiveKind kAllKinds[] = {ArchiveKind::kZipStored, ArchiveKind::kZipDeflated,
                                 ArchiveKind::kSevenZip,  ArchiveKind::kLha,
                                 ArchiveKind::kTar,       ArchiveKind::kGzip,
                                 ArchiveKind::kXz,        ArchiveKind::kBzip2};
const ArchiveKind kMemberKinds[] = {ArchiveKind::kZipStored, ArchiveKind::kZipDeflated,
                                    ArchiveKind::kSevenZip, ArchiveKind::kLha, ArchiveKind::kTar};

// What next() gave for one member.
struct Read {
  MemberRead read;
  std::string name;
  Bytes bytes;
  std::string looksLike;
  bool operator==(const Read& other) const {
    return read == other.read && name == other.name && bytes == other.bytes &&
           looksLike == other.looksLike;
  }
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << "{" << static_cast<int>(read.read) << ", " << read.name << ", " << read.bytes.size()
       << " bytes, " << read.looksLike << "}";
}

// Every member of `archive` up to the end; a damage is the last.
std::vector<Read> readAll(ImageArchive& archive) {
  std::vector<Read> reads;
  ArchiveMember member;
  for (MemberRead read = archive.next(&member); read != MemberRead::kEnd;
       read = archive.next(&member)) {
    reads.push_back(
        {read, member.name, member.bytes, member.looksLike != nullptr ? member.looksLike : ""});
    if (read == MemberRead::kDamaged) {
      EXPECT_EQ(archive.next(&member), MemberRead::kEnd) << "a damage ends the reading";
      break;
    }
  }
  return reads;
}

std::vector<Read> readBytes(const Bytes& bytes, const std::string& path, std::size_t limit = 0) {
  const ArchiveLibrary library;
  ImageArchive archive(library);
  if (limit > 0) archive.setMemberLimit(limit);
  archive.openMemory(bytes.data(), bytes.size(), path);
  return readAll(archive);
}

Bytes realImage() { return readFile(std::string(kImagesDir) + "/vaeg-sgpdemo.d88"); }

class ImageArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
    ASSERT_TRUE(library.loaded()) << library.failure();
  }
  const ArchiveLibrary library;
};

TEST_F(ImageArchiveTest, EveryKindGivesTheImageItHolds) {
  const Bytes system = buildDisk(sampleSystemDisk(true));
  const Bytes real = realImage();
  for (const ArchiveKind kind : kAllKinds) {
    for (const Bytes* image : {&system, &real}) {
      SCOPED_TRACE(std::string(archiveKindName(kind)) + (image == &real ? ", real" : ", built"));
      const Bytes archive = buildArchive(kind, {{"GAME.D88", *image}});
      const std::string path = std::string("dir/GAME.D88") + archiveSuffix(kind);
      EXPECT_EQ(readBytes(archive, path),
                (std::vector<Read>{{MemberRead::kImage, "GAME.D88", *image, ""}}));
      // From the file, as from memory.
      TempDir dir;
      const std::string file = dir.file(std::string("GAME.D88") + archiveSuffix(kind));
      writeFile(file, archive);
      ImageArchive fromFile(library);
      ASSERT_TRUE(fromFile.openFile(file));
      EXPECT_EQ(readAll(fromFile),
                (std::vector<Read>{{MemberRead::kImage, "GAME.D88", *image, ""}}));
    }
  }
}

// Members named as images and members whose first header is a plausible D88
// header are images; the rest are skipped, and an archive among them is not
// opened. The names sort in archive order, as 7z stores them sorted.
TEST_F(ImageArchiveTest, MembersComeInArchiveOrderAndOnlyImagesAreRead) {
  const Bytes system = buildDisk(sampleSystemDisk());
  const Bytes empty = buildDisk(DiskLayout{});  // a 688-byte header and no track
  const Bytes text(2000, 'x');
  Bytes implausible = system;
  putFixed32(implausible, kDiskSizeField, static_cast<std::uint32_t>(system.size() + 1));
  const Bytes inner = buildArchive(ArchiveKind::kZipDeflated, {{"IN.D88", system}});
  const std::vector<ArchiveFile> files = {{"a_game.d88", system},      {"b_readme.txt", text},
                                          {"c_inner.zip", inner},      {"d_disk.img", empty},
                                          {"e_long.bin", implausible}, {"f_DISK.D77", implausible},
                                          {"g_x.88D", empty}};
  const std::vector<Read> expected = {{MemberRead::kImage, "a_game.d88", system, ""},
                                      {MemberRead::kSkipped, "b_readme.txt", {}, ""},
                                      {MemberRead::kSkipped, "c_inner.zip", {}, "a ZIP archive"},
                                      {MemberRead::kImage, "d_disk.img", empty, ""},
                                      {MemberRead::kSkipped, "e_long.bin", {}, ""},
                                      {MemberRead::kImage, "f_DISK.D77", implausible, ""},
                                      {MemberRead::kImage, "g_x.88D", empty, ""}};
  for (const ArchiveKind kind : kMemberKinds) {
    SCOPED_TRACE(archiveKindName(kind));
    EXPECT_EQ(readBytes(buildArchive(kind, files), "set.x"), expected);
  }
  // A folder is no member to name.
  for (const ArchiveKind kind : {ArchiveKind::kZipStored, ArchiveKind::kTar}) {
    SCOPED_TRACE(archiveKindName(kind));
    EXPECT_EQ(readBytes(buildArchive(kind, {{"games/", {}}, {"games/A.D88", empty}}), "set.x"),
              (std::vector<Read>{{MemberRead::kImage, "games/A.D88", empty, ""}}));
  }
}

// An archive cut short gives the members before the cut, then the damage in
// libarchive's words; a 7-Zip archive, whose directory is at its end, and a
// compressed file give only the damage.
TEST_F(ImageArchiveTest, DamageEndsTheReadingAfterTheMembersBeforeIt) {
  const Bytes first = buildDisk(sampleSystemDisk());
  const Bytes second = buildDisk(sampleSystemDisk(true));
  const std::vector<ArchiveKind> kinds = {ArchiveKind::kZipStored, ArchiveKind::kZipDeflated,
                                          ArchiveKind::kLha,       ArchiveKind::kTar,
                                          ArchiveKind::kSevenZip,  ArchiveKind::kGzip};
  for (const ArchiveKind kind : kinds) {
    SCOPED_TRACE(archiveKindName(kind));
    const bool one = compressesOneFile(kind);
    const std::vector<ArchiveFile> files =
        one ? std::vector<ArchiveFile>{{"A.D88", first}}
            : std::vector<ArchiveFile>{{"A.D88", first}, {"B.D88", second}};
    Bytes archive = buildArchive(kind, files);
    archive.resize(archive.size() * 3 / 4);
    const std::vector<Read> reads = readBytes(archive, "cut.x");
    ASSERT_FALSE(reads.empty());
    const bool membersFirst = !one && kind != ArchiveKind::kSevenZip;
    ASSERT_EQ(reads.size(), membersFirst ? 2u : 1u);
    if (membersFirst) {
      EXPECT_EQ(reads[0], (Read{MemberRead::kImage, "A.D88", first, ""}));
    }
    EXPECT_EQ(reads.back().read, MemberRead::kDamaged);
    EXPECT_TRUE(reads.back().bytes.empty()) << "the damaged member's bytes are dropped";
  }
  ImageArchive archive(library);
  const Bytes zip = buildArchive(ArchiveKind::kZipStored, {{"A.D88", first}, {"B.D88", second}});
  const Bytes cut(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(zip.size() * 3 / 4));
  archive.openMemory(cut.data(), cut.size(), "cut.zip");
  ArchiveMember member;
  EXPECT_EQ(archive.next(&member), MemberRead::kImage);
  EXPECT_EQ(archive.next(&member), MemberRead::kDamaged);
  EXPECT_NE(archive.damage().find("(in B.D88)"), std::string::npos) << archive.damage();
}

// A file that only begins like an archive, and an image that no archive
// format claims, end in damage and give no image: neither is read as a
// member of its own.
TEST_F(ImageArchiveTest, FileThatIsNoArchiveIsDamage) {
  Bytes zipHead = {'P', 'K', 3, 4};
  zipHead.resize(1000, 0);
  for (const Bytes& bytes : {zipHead, buildDisk(sampleSystemDisk())}) {
    const std::vector<Read> reads = readBytes(bytes, "not.zip");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().read, MemberRead::kDamaged);
    for (const Read& read : reads) EXPECT_NE(read.read, MemberRead::kImage) << read.name;
  }
}

// An image over the member limit is named and not read, whether the archive
// states its size (ZIP) or it shows only while reading (gzip); one of just
// the limit is read, and the members after it are.
TEST_F(ImageArchiveTest, ImageOverTheLimitIsNamedAndNotRead) {
  const Bytes big = buildDisk(sampleSystemDisk());
  const Bytes small = buildDisk(DiskLayout{});
  for (const ArchiveKind kind : {ArchiveKind::kZipDeflated, ArchiveKind::kLha}) {
    SCOPED_TRACE(archiveKindName(kind));
    const Bytes archive = buildArchive(kind, {{"BIG.D88", big}, {"SMALL.D88", small}});
    EXPECT_EQ(readBytes(archive, "a.zip", small.size()),
              (std::vector<Read>{{MemberRead::kTooLarge, "BIG.D88", {}, ""},
                                 {MemberRead::kImage, "SMALL.D88", small, ""}}));
  }
  for (const ArchiveKind kind : {ArchiveKind::kGzip, ArchiveKind::kXz}) {
    SCOPED_TRACE(archiveKindName(kind));
    const Bytes archive = buildArchive(kind, {{"BIG.D88", big}});
    EXPECT_EQ(readBytes(archive, "BIG.D88.gz", big.size() - 1),
              (std::vector<Read>{{MemberRead::kTooLarge, "BIG.D88", {}, ""}}));
    EXPECT_EQ(readBytes(archive, "BIG.D88.gz", big.size()),
              (std::vector<Read>{{MemberRead::kImage, "BIG.D88", big, ""}}));
  }
}

// libarchive is loaded with all its functions in a build that reads
// archives; a build that reads none has nothing to load and nothing to say.
TEST(ArchiveLibraryTest, LibarchiveLoadsWhereTheBuildReadsArchives) {
  const ArchiveLibrary library;
  EXPECT_EQ(library.loaded(), archivesReadable());
  EXPECT_EQ(library.functions() != nullptr, archivesReadable());
  EXPECT_EQ(library.failure(), "");
  EXPECT_EQ(ImageArchive(library).readable(), archivesReadable());
}

// A library that isn't there, and one that lacks a single function, are
// refused whole: no function is given, the sentence names the package and
// what the loader found, and a reader through it opens nothing.
TEST(ArchiveLibraryTest, LibraryThatCantBeLoadedIsRefusedWhole) {
  if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
  const struct {
    const char* soname;
    std::string reason;
  } cases[] = {
      {"libd88-no-such-library.so.1",
       "libd88-no-such-library.so.1: cannot open shared object file: No such file or directory"},
      {kPartialLibarchivePath,
       std::string(kPartialLibarchivePath) + ": undefined symbol: archive_entry_size_is_set"},
  };
  const Bytes zip =
      buildArchive(ArchiveKind::kZipStored, {{"A.D88", buildDisk(sampleSystemDisk())}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    const ArchiveLibrary library(c.soname);
    EXPECT_FALSE(library.loaded());
    EXPECT_EQ(library.functions(), nullptr);
    EXPECT_EQ(library.failure(),
              "cannot read archives without libarchive (Debian: libarchive13): " + c.reason);
    ImageArchive archive(library);
    EXPECT_FALSE(archive.readable());
    EXPECT_FALSE(archive.openMemory(zip.data(), zip.size(), "a.zip"));
    EXPECT_EQ(readAll(archive), (std::vector<Read>{{MemberRead::kDamaged, "", {}, ""}}));
    EXPECT_EQ(archive.damage(), library.failure());
  }
}

TEST(ImageMemberTest, ImageNamesHeadersAndCompressedNames) {
  for (const char* name : {"a.d88", "A.D88", "x/y.D77", "b.d68", "c.D98", "d.88d", "e.88D"}) {
    EXPECT_TRUE(hasImageExtension(name)) << name;
  }
  for (const char* name : {"a.d88.txt", "d88", "a.d8", "a.zip", ""}) {
    EXPECT_FALSE(hasImageExtension(name)) << name;
  }
  Bytes head(d88::D88Image::kDiskHeaderSize, 0);
  const struct {
    std::uint32_t sizeField;
    std::uint64_t memberSize;
    std::size_t headSize;
    bool plausible;
  } cases[] = {{688, 688, 688, true},     {687, 10000, 688, false},
               {10000, 10000, 688, true}, {10001, 10000, 688, false},
               {688, 688, 687, false},    {0x80000000u, ~0ull, 688, true}};
  for (const auto& c : cases) {
    putFixed32(head, kDiskSizeField, c.sizeField);
    EXPECT_EQ(plausibleD88Header(head.data(), c.headSize, c.memberSize), c.plausible)
        << c.sizeField << " in " << c.memberSize << ", " << c.headSize << " bytes";
  }
  const struct {
    const char* path;
    const char* name;
  } names[] = {{"dir/GAME.D88.gz", "GAME.D88"},
               {"C:\\x\\a.D88.XZ", "a.D88"},
               {"b.d77.bz2", "b.d77"},
               {"c.zst", "c"},
               {".gz", ".gz.out"},
               {"plain", "plain.out"}};
  for (const auto& n : names) EXPECT_EQ(decompressedName(n.path), n.name) << n.path;
}

}  // namespace
