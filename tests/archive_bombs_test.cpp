// Tests of archives made to stall or exhaust the tools, each rebuilt small:
// an xz block whose dictionary field asks for more memory than the bound,
// members that decompress past the bytes bound, an encrypted ZIP member
// before a plain system disk, a tar's links and FIFOs, member names that are
// terminal controls or not UTF-8, and a compressed file whose one member has
// a header that its real size proves wrong. Each is read by ImageArchive and
// by both tools, and must end quickly with the right finding and status.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "archive/image_archive.h"
#include "archive_builder.h"
#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"
#include "test_paths.h"

// A decompressor that is refused its memory makes malloc fail, which the
// reading reports; under AddressSanitizer the failure is to be returned,
// not taken for a fault of the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using Json = nlohmann::json;

// The same for the tools the tests run, added to the options they are
// given.
std::string asanOptions() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (given != nullptr ? given : "") +
         ":allocator_may_return_null=1";
}

// `xz`, an xz stream of one block, with the block's LZMA2 dictionary field
// set to `code` (the dictionary is (2 | (code & 1)) << (code / 2 + 11)
// bytes; 40 is 4 GiB) and the block header's CRC32 made right again.
Bytes withXzDictionary(Bytes xz, std::uint8_t code) {
  constexpr std::size_t kBlock = 12;  // after the stream header
  const std::size_t headerSize = (std::size_t{xz.at(kBlock)} + 1) * 4;
  const std::uint8_t flags = xz.at(kBlock + 1);
  std::size_t at = kBlock + 2;
  // The compressed and uncompressed sizes, when given, are varints.
  for (const int present : {flags & 0x40, flags & 0x80}) {
    if (present == 0) continue;
    while ((xz.at(at++) & 0x80) != 0) {
    }
  }
  EXPECT_EQ(xz.at(at), 0x21) << "the first filter is LZMA2";
  EXPECT_EQ(xz.at(at + 1), 0x01) << "with one byte of properties";
  xz.at(at + 2) = code;
  const std::size_t crcAt = kBlock + headerSize - 4;
  const uLong crc = crc32(0, xz.data() + kBlock, static_cast<uInt>(headerSize - 4));
  for (int i = 0; i < 4; ++i) xz.at(crcAt + i) = static_cast<std::uint8_t>(crc >> (8 * i));
  return xz;
}

// A tar archive holding the sample system disk, compressed with xz.
Bytes systemDiskTarXz() {
  const Bytes tar = buildArchive(ArchiveKind::kTar, {{"game.d88", buildDisk(sampleSystemDisk())}});
  return buildArchive(ArchiveKind::kXz, {{"game.tar", tar}});
}

// Runs the shell's `command` in `dir`; its standard error when it fails.
std::string shell(const std::string& command, const std::filesystem::path& dir) {
  const ProcessResult result = runProcess({"/bin/sh", "-c", command}, dir);
  EXPECT_EQ(result.exitStatus, 0) << command << ": " << result.err;
  return result.err;
}

// What next() gave for one member: the read, the name, and for a skipped
// member what it is or looks like.
struct Read {
  MemberRead read;
  std::string name;
  std::string why;
  bool operator==(const Read& other) const {
    return read == other.read && name == other.name && why == other.why;
  }
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << "{" << static_cast<int>(read.read) << ", " << read.name << ", " << read.why << "}";
}

std::vector<Read> readAll(const Bytes& bytes, const std::string& path,
                          std::uint64_t decompressedLimit = 0) {
  const ArchiveLibrary library;
  ImageArchive archive(library);
  if (decompressedLimit > 0) archive.setDecompressedLimit(decompressedLimit);
  archive.openMemory(bytes.data(), bytes.size(), path);
  std::vector<Read> reads;
  ArchiveMember member;
  for (MemberRead read = archive.next(&member); read != MemberRead::kEnd;
       read = archive.next(&member)) {
    const char* why = member.otherKind != nullptr ? member.otherKind : member.looksLike;
    reads.push_back({read, member.name, why != nullptr ? why : ""});
  }
  return reads;
}

class ArchiveBombTest : public D88cutTest {
 protected:
  void SetUp() override {
    if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
  }
  std::string put(const std::string& name, const Bytes& bytes) {
    const std::string path = work.file(name);
    writeFile(path, bytes);
    return path;
  }
  ProcessResult runInfo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kD88infoPath};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.environment = {asanOptions()};
    return runProcess(argv, work.path(), options);
  }
  ProcessResult runCut(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.environment = {asanOptions()};
    return run(args, options);
  }
};

// The dictionary the decoder is to allocate is what the bound weighs: one
// within it is read, one over it, to the 4 GiB the field can say, ends the
// reading at once instead of taking the memory.
TEST_F(ArchiveBombTest, XzDictionaryOverTheMemoryBoundEndsTheReading) {
  const Bytes xz = systemDiskTarXz();
  struct Case {
    std::uint8_t code;
    const char* dictionary;
    MemberRead read;
  };
  const Case cases[] = {{30, "128 MiB", MemberRead::kImage},
                        {33, "384 MiB", MemberRead::kMemoryBound},
                        {40, "4 GiB", MemberRead::kMemoryBound}};
  for (const Case& c : cases) {
    const std::vector<Read> reads = readAll(withXzDictionary(xz, c.code), "game.tar.xz");
    ASSERT_EQ(reads.size(), 1u) << c.dictionary;
    EXPECT_EQ(reads[0].read, c.read) << c.dictionary;
  }

  const std::string bomb = put("bomb.tar.xz", withXzDictionary(xz, 40));
  const ProcessResult check = runInfo({"--check", bomb});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_EQ(check.out, bomb +
                           ": decoder-memory: decompressing the archive needs more than 256 MiB "
                           "of memory: the rest of the archive was not read\n");
  const ProcessResult cut = runCut({bomb});
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.err.rfind(bomb + " needs more than 256 MiB of memory to decompress: the rest was "
                                 "not read\n",
                          0),
            0u)
      << cut.err;
  EXPECT_EQ(workFiles(), (std::set<std::string>{"bomb.tar.xz"}));
}

// A member passed over is counted with the bytes decompressed: where the
// format must decompress it to pass it (a compressed tar, 7-Zip's solid
// block), the reading stops at the bound, naming it; where it can step
// over it (ZIP, LHA, a plain tar), nothing is decompressed and the image
// after it is read.
TEST_F(ArchiveBombTest, SkippedMembersCountTowardsTheDecompressedBound) {
  const Bytes zeros(std::size_t{4} << 20, 0);
  const Bytes image = buildDisk(sampleSystemDisk());
  const std::vector<ArchiveFile> files = {{"a_zeros.bin", zeros}, {"b_game.d88", image}};
  const std::vector<Read> passed = {{MemberRead::kSkipped, "a_zeros.bin", ""},
                                    {MemberRead::kImage, "b_game.d88", ""}};
  const std::vector<Read> stopped = {{MemberRead::kSkipped, "a_zeros.bin", ""},
                                     {MemberRead::kBytesBound, "a_zeros.bin", ""}};
  const Bytes tar = buildArchive(ArchiveKind::kTar, files);
  struct Case {
    const char* what;
    Bytes archive;
    const std::vector<Read>& reads;
  };
  const Case cases[] = {
      {"ZIP", buildArchive(ArchiveKind::kZipDeflated, files), passed},
      {"LHA", buildArchive(ArchiveKind::kLha, files), passed},
      {"tar", tar, passed},
      {"7-Zip", buildArchive(ArchiveKind::kSevenZip, files), stopped},
      {"tar.gz", buildArchive(ArchiveKind::kGzip, {{"x.tar", tar}}), stopped},
      {"tar.bz2", buildArchive(ArchiveKind::kBzip2, {{"x.tar", tar}}), stopped},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.archive, "x", std::uint64_t{1} << 20), c.reads) << c.what;
    EXPECT_EQ(readAll(c.archive, "x"), passed) << c.what << ", under the real bound";
  }
}

// A ustar header for a member `name` of `size` bytes.
Bytes tarHeader(const std::string& name, std::uint64_t size) {
  Bytes header(512, 0);
  const auto put = [&](std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
  };
  char octal[16];
  put(0, name);
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  std::snprintf(octal, sizeof octal, "%011llo", static_cast<unsigned long long>(size));
  put(124, octal);
  put(136, "00000000000");
  put(148, "        ");
  header[156] = '0';
  put(257, std::string("ustar\0"
                       "00",
                       8));
  unsigned sum = 0;
  for (const std::uint8_t byte : header) sum += byte;
  std::snprintf(octal, sizeof octal, "%06o", sum);
  put(148, std::string(octal, 7));
  return header;
}

// The bound with its real size: a .tar.gz of 1.5 MB whose first member is
// 1.25 GiB of zeros (gzip members one after another, 64 MiB each) and whose
// second is the system disk. Both tools stop at 1 GiB, say so, and fail;
// d88cut cuts nothing.
TEST_F(ArchiveBombTest, BothToolsStopAtAGibibyteDecompressed) {
  const Bytes chunk = buildArchive(ArchiveKind::kGzip, {{"chunk", Bytes(64 << 20, 0)}});
  const Bytes rest = buildArchive(
      ArchiveKind::kGzip,
      {{"rest", buildArchive(ArchiveKind::kTar, {{"b_game.d88", buildDisk(sampleSystemDisk())}})}});
  constexpr int kChunks = 20;
  Bytes archive =
      buildArchive(ArchiveKind::kGzip, {{"head", tarHeader("a_zeros.bin", kChunks * (64 << 20))}});
  for (int i = 0; i < kChunks; ++i) archive.insert(archive.end(), chunk.begin(), chunk.end());
  archive.insert(archive.end(), rest.begin(), rest.end());
  const std::string path = put("big.tar.gz", archive);

  const ProcessResult cut = runCut({path});
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.out, "skipped: a_zeros.bin (not a disk image)\n");
  EXPECT_EQ(cut.err.rfind(path + " decompresses to more than 1024 MiB: its reading stopped in "
                                 "a_zeros.bin, and the members after it were not read\n",
                          0),
            0u)
      << cut.err;
  EXPECT_EQ(workFiles(), (std::set<std::string>{"big.tar.gz"}));
  const ProcessResult check = runInfo({"--check", path});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_EQ(check.out, path +
                           ": decompressed-limit: the archive decompresses to more than 1024 "
                           "MiB: its reading stopped in a_zeros.bin, and the members after it "
                           "were not read\n");
}

// An encrypted member is named and passed; the plain system disk after it
// is cut. d88info has a finding for it.
TEST_F(ArchiveBombTest, EncryptedMemberIsNamedAndTheRestRead) {
  writeFile(work.file("A_SECRET.D88"), buildDisk(variantSystemDisk()));
  writeFile(work.file("GAME.D88"), buildDisk(sampleSystemDisk()));
  shell(
      "7z a -bd -bso0 -bsp0 -tzip -psecret locked.zip A_SECRET.D88 && "
      "7z a -bd -bso0 -bsp0 -tzip locked.zip GAME.D88 && rm A_SECRET.D88 GAME.D88",
      work.path());
  const std::string path = work.file("locked.zip");
  EXPECT_EQ(readAll(readFile(path), path),
            (std::vector<Read>{{MemberRead::kEncrypted, "A_SECRET.D88", ""},
                               {MemberRead::kImage, "GAME.D88", ""}}));

  const ProcessResult cut = runCut({path});
  EXPECT_EQ(cut.exitStatus, 0) << cut.err;
  EXPECT_EQ(cut.out, "skipped: A_SECRET.D88 (encrypted)\nGAME.D88 in " + path + ":\n" +
                         recognitionAndProgress());
  EXPECT_EQ(cut.err, "");
  expectOutputs();
  const ProcessResult check = runInfo({"--check", path});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_EQ(check.out,
            path + ":A_SECRET.D88: member-encrypted: the member is encrypted and was not read\n");
}

// A tar's hard and symbolic links and FIFOs hold no image: each is named as
// skipped, in order, by what it is.
TEST_F(ArchiveBombTest, LinksAndFifosAreNamedAsSkipped) {
  if (!kHaveSymlinks || !kHaveFifos) GTEST_SKIP() << "no links or FIFOs here";
  TempDir dir;
  writeFile(dir.file("game.d88"), buildDisk(sampleSystemDisk()));
  shell(
      "ln game.d88 hard.d88 && ln -s game.d88 soft.d88 && mkfifo fifo.d88 && "
      "bsdtar -cf links.tar game.d88 hard.d88 soft.d88 fifo.d88",
      dir.path());
  const std::string path = put("links.tar", readFile(dir.file("links.tar")));
  EXPECT_EQ(readAll(readFile(path), path),
            (std::vector<Read>{{MemberRead::kImage, "game.d88", ""},
                               {MemberRead::kSkipped, "hard.d88", "a hard link"},
                               {MemberRead::kSkipped, "soft.d88", "a symbolic link"},
                               {MemberRead::kSkipped, "fifo.d88", "a FIFO"}}));
  const ProcessResult cut = runCut({path});
  EXPECT_EQ(cut.exitStatus, 0) << cut.err;
  EXPECT_EQ(cut.out, "game.d88 in " + path + ":\n" + recognitionAndProgress() +
                         "skipped: hard.d88 (a hard link)\nskipped: soft.d88 (a symbolic "
                         "link)\nskipped: fifo.d88 (a FIFO)\n");
  const ProcessResult brief = runInfo({"--brief", path});
  EXPECT_NE(brief.out.find(path + ": skipped: soft.d88 (a symbolic link)\n"), std::string::npos)
      << brief.out;
}

// A member named with terminal controls, in a tar cut short inside it: the
// damage that names it reaches no form of either tool unescaped.
TEST_F(ArchiveBombTest, DamagedMemberNameIsEscapedInEveryForm) {
  const std::string name = "\x1B]0;owned\x07\x1B[2J\xE2\x80\xAEgame.d88";
  TempDir dir;
  writeFile(dir.file(name), buildDisk(sampleSystemDisk()));
  shell("bsdtar -cf cut.tar -- *", dir.path());
  Bytes tar = readFile(dir.file("cut.tar"));
  tar.resize(tar.size() / 2);
  const std::string path = put("cut.tar", tar);
  const std::string shown = "\\x1B]0;owned\\x07\\x1B[2J\\xE2\\x80\\xAEgame.d88";
  for (const char* form : {"", "--brief", "--check", "-s", "--map"}) {
    std::vector<std::string> args = {path};
    if (*form != '\0') args.insert(args.begin(), form);
    const std::string out = runInfo(args).out;
    EXPECT_EQ(out.find('\x1B'), std::string::npos) << form << ": " << out;
    EXPECT_EQ(out.find('\x07'), std::string::npos) << form;
    EXPECT_EQ(out.find("\xE2\x80\xAE"), std::string::npos) << form;
    EXPECT_NE(out.find("(in " + shown + ")"), std::string::npos) << form << ": " << out;
  }
  const ProcessResult cut = runCut({path});
  EXPECT_EQ(cut.err.find('\x1B'), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("(in " + shown + ")"), std::string::npos) << cut.err;
}

// The name "\xFF.d88" as four characters and the byte 0xFF before ".d88"
// are shown alike in "member"; "memberBytes" tells them apart.
TEST_F(ArchiveBombTest, JsonKeepsAMemberNamesBytesApartFromItsText) {
  const Bytes image = buildDisk(sampleSystemDisk());
  std::vector<Json> documents;
  for (const char* name : {"\\xFF.d88", "\xFF.d88"}) {
    Bytes tar = tarHeader(name, image.size());
    tar.insert(tar.end(), image.begin(), image.end());
    tar.resize((tar.size() + 511) / 512 * 512 + 1024, 0);
    const ProcessResult result = runInfo({"--json", "--brief", put("names.tar", tar)});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    documents.push_back(Json::parse(result.out));
  }
  EXPECT_EQ(documents[0]["version"], 7);
  EXPECT_EQ(documents[0]["member"], "\\xFF.d88");
  EXPECT_EQ(documents[1]["member"], "\\xFF.d88");
  EXPECT_EQ(documents[0]["memberBytes"], Json({92, 120, 70, 70, 46, 100, 56, 56}));
  EXPECT_EQ(documents[1]["memberBytes"], Json({255, 46, 100, 56, 56}));
}

// A header whose size field is one byte past the member is no image by its
// header, whether the member's size is known at its header (ZIP, tar) or
// only once it is read (gzip, xz, bzip2); one whose size field is the
// member's size is one in every kind.
TEST_F(ArchiveBombTest, HeaderIsCheckedAgainstTheMembersRealSizeInEveryKind) {
  for (const std::uint32_t sizeField : {689u, 688u}) {
    Bytes header(688, 0);
    for (int i = 0; i < 4; ++i) header[0x1C + i] = static_cast<std::uint8_t>(sizeField >> (8 * i));
    const MemberRead expected = sizeField == 688 ? MemberRead::kImage : MemberRead::kSkipped;
    for (const ArchiveKind kind : {ArchiveKind::kZipDeflated, ArchiveKind::kTar, ArchiveKind::kGzip,
                                   ArchiveKind::kXz, ArchiveKind::kBzip2}) {
      const Bytes archive = buildArchive(kind, {{"disk.bin", header}});
      const std::string path = std::string("disk.bin") + archiveSuffix(kind);
      const std::vector<Read> reads = readAll(archive, path);
      ASSERT_EQ(reads.size(), 1u) << archiveKindName(kind);
      EXPECT_EQ(reads[0], (Read{expected, "disk.bin", ""}))
          << archiveKindName(kind) << ", size field " << sizeField;
    }
  }
  Bytes header(688, 0);
  header[0x1C] = 0xB1;  // 689
  header[0x1D] = 0x02;
  const std::string path =
      put("disk.bin.gz", buildArchive(ArchiveKind::kGzip, {{"disk.bin", header}}));
  const ProcessResult cut = runCut({path});
  EXPECT_EQ(cut.out, "skipped: disk.bin (not a disk image)\n");
}

}  // namespace
