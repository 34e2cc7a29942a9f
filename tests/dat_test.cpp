// d88info --dat FILE and --make-dat NAME end to end: an image is known by the
// entry of a dat (Logiqx, MAME software list, ClrMamePro) whose rom's size
// and strongest hash are the file's, the disk's or whose content
// fingerprint is the disk's, and by no other; a dat that d88info writes
// knows the same images by file, and by content once their headers change.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "d88info_harness.h"
#include "inspect/digest.h"
#include "inspect/xml_tree.h"

namespace {

// One track of four 256-byte records, the data told apart by `seed`.
DiskLayout smallDisk(const char* name, std::uint8_t seed) {
  DiskLayout disk;
  disk.name = name;
  for (std::uint8_t r = 1; r <= 4; ++r) {
    SectorRecord record;
    record.r = r;
    record.data = Bytes(256, static_cast<std::uint8_t>(seed + r));
    disk.tracks[0].push_back(record);
  }
  return disk;
}

std::string hexOf(const Bytes& bytes, DigestKind kind) {
  Digest digest({kind});
  digest.add(bytes.data(), bytes.size());
  return digest.hex(kind);
}

// `text` with each {size}, {crc}, {CRC}, {crc-short}, {md5}, {sha1}
// replaced by the bytes' size and hashes ({CRC} in upper case, as some dats
// write it, {crc-short} without its leading zeros).
std::string filledIn(std::string text, const Bytes& bytes) {
  std::string upper = hexOf(bytes, DigestKind::kCrc32);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<std::string, std::string> fields[] = {
      {"{size}", std::to_string(bytes.size())},
      {"{crc}", hexOf(bytes, DigestKind::kCrc32)},
      {"{CRC}", upper},
      {"{crc-short}", hexOf(bytes, DigestKind::kCrc32).substr(1)},
      {"{md5}", hexOf(bytes, DigestKind::kMd5)},
      {"{sha1}", hexOf(bytes, DigestKind::kSha1)}};
  for (const auto& [field, value] : fields) {
    for (std::size_t at; (at = text.find(field)) != std::string::npos;) {
      text.replace(at, field.size(), value);
    }
  }
  return text;
}

void writeText(const std::string& path, const std::string& text) {
  writeFile(path, Bytes(text.begin(), text.end()));
}

// A Logiqx dat whose elements nest `depth` deep below its root.
std::string nested(int depth) {
  std::string xml = "<datafile>";
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml + "</datafile>";
}

// A dat, and what d88info says of it; `xml` when only a build that reads
// XML can read it.
struct DatCase {
  const char* name;
  std::string dat;
  const char* said;
  bool xml;
};

class Dats : public D88infoTest {};

TEST_F(Dats, AnEntryKnowsTheImageOnlyWhenItsSizeAndStrongestHashAreTheFiles) {
  // A disk whose CRC-32 starts with a zero, for a dat that leaves it out.
  Bytes image = buildDisk(smallDisk("KNOWN", 0));
  for (std::uint8_t seed = 1; hexOf(image, DigestKind::kCrc32)[0] != '0'; ++seed) {
    image = buildDisk(smallDisk("KNOWN", seed));
  }
  const char* known = "known as \"Game\" by its file in game.dat (\"Game (1985)\")";
  const char* unknown = "not in the dats given";
  const std::string logiqx =
      "<?xml version=\"1.0\"?>\n<datafile><header><name>Set</name></header>\n"
      "<game name=\"Game\"><description>Game (1985)</description>\n";
  const DatCase cases[] = {
      {"Logiqx, every hash",
       logiqx + "<rom name=\"g.d88\" size=\"{size}\" crc=\"{crc}\" md5=\"{md5}\" sha1=\"{sha1}\"/>"
                "</game></datafile>",
       known, true},
      {"Logiqx, a CRC-32 alone in upper case",
       logiqx + "<rom name=\"g.d88\" size=\"{size}\" crc=\"{CRC}\"/></game></datafile>", known,
       true},
      {"Logiqx, the CRC-32 right and the SHA-1 not",
       logiqx + "<rom name=\"g.d88\" size=\"{size}\" crc=\"{crc}\" "
                "sha1=\"0000000000000000000000000000000000000000\"/></game></datafile>",
       unknown, true},
      {"Logiqx, a SHA-1 that is no hash and the CRC-32 right",
       logiqx + "<rom name=\"g.d88\" size=\"{size}\" crc=\"{crc}\" "
                "sha1=\"zz00000000000000000000000000000000000000\"/></game></datafile>",
       unknown, true},
      {"Logiqx, the hashes right and another size, beside a rom of its size",
       logiqx + "<rom name=\"g.d88\" size=\"1\" sha1=\"{sha1}\"/></game>"
                "<game name=\"Else\"><rom name=\"e.d88\" size=\"{size}\" "
                "sha1=\"0000000000000000000000000000000000000000\"/>"
                "</game></datafile>",
       unknown, true},
      {"Logiqx, another size",
       logiqx + "<rom name=\"g.d88\" size=\"1\" crc=\"{crc}\" sha1=\"{sha1}\"/></game></datafile>",
       unknown, true},
      {"Logiqx, a rom with no hash",
       logiqx + "<rom name=\"g.d88\" size=\"{size}\"/></game></datafile>", unknown, true},
      {"Logiqx, an entry named machine, with no size",
       "<datafile><machine name=\"Game\"><description>Game (1985)</description>"
       "<rom name=\"g.d88\" sha1=\"{sha1}\"/></machine></datafile>",
       known, true},
      {"a MAME software list, the rom in a part's data area",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE softwarelist SYSTEM \"softwarelist.dtd\">\n"
       "<softwarelist name=\"pc8801_flop\"><software name=\"Game\">"
       "<description>Game (1985)</description><year>1985</year>"
       "<part name=\"flop1\" interface=\"floppy_5_25\"><dataarea name=\"flop\" size=\"{size}\">"
       "<rom name=\"g.d88\" size=\"{size}\" crc=\"{crc}\" sha1=\"{sha1}\"/>"
       "</dataarea></part></software></softwarelist>",
       known, true},
      {"ClrMamePro, every hash",
       "clrmamepro (\n\tname \"Set\"\n)\n\ngame (\n\tname \"Game\"\n\tdescription \"Game "
       "(1985)\"\n\trom ( name \"g.d88\" size {size} crc {crc} md5 {md5} sha1 {sha1} )\n)\n",
       known, false},
      {"ClrMamePro, the CRC-32's leading zero left out",
       "game ( name Game description \"Game (1985)\" rom ( name g.d88 size {size} crc {crc-short} "
       ") )",
       known, false},
      {"ClrMamePro, another CRC-32",
       "game ( name Game description \"Game (1985)\" rom ( name g.d88 size {size} crc 12345678 ) "
       ")",
       unknown, false},
  };
  for (const DatCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xml && !kXmlReadable) continue;
    writeText(work.file("game.dat"), filledIn(c.dat, image));
    writeFile(imagePath, image);
    const ProcessResult result = runInfo({"--brief", "--dat", "game.dat", "image.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(std::string(", ") + c.said + "\n"), std::string::npos) << result.out;
  }
}

TEST_F(Dats, ContentFingerprintsInCommentsKnowADiskWhateverItsHeader) {
  const Bytes image = buildDisk(smallDisk("FIRST", 0x40));
  writeFile(imagePath, image);
  const std::string content = inspectJson(image)["disks"][0]["contentSha256"];
  // A ClrMamePro entry whose rom is another file, and which carries the
  // disk's content; a Logiqx entry with it in a comment.
  writeText(work.file("a.dat"), "game ( name Other comment \"content-sha256 " + content +
                                    "\" rom ( name o.d88 size 1 crc 00000000 ) )");
  writeText(work.file("b.dat"), "<datafile><game name=\"Other\"><comment>content-sha256 " +
                                    content +
                                    "</comment><description>Other</description></game></datafile>");
  std::vector<std::string> args = {"--json", "--dat", "a.dat", "image.d88"};
  Json expected = Json::array();
  expected.push_back(
      {{"dat", "a.dat"}, {"name", "Other"}, {"description", ""}, {"match", "content"}});
  if (kXmlReadable) {
    args.insert(args.begin() + 3, {"--dat", "b.dat"});
    expected.push_back(
        {{"dat", "b.dat"}, {"name", "Other"}, {"description", "Other"}, {"match", "content"}});
  }
  const ProcessResult result = runInfo(args);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json document = Json::parse(result.out);
  EXPECT_EQ(document["known"], Json::array());
  EXPECT_EQ(document["disks"][0]["known"], expected);
}

TEST_F(Dats, AMadeDatKnowsTheImagesByFileAndByContentAfterTheirHeadersChange) {
  if (!kXmlReadable) GTEST_SKIP() << "this build reads no XML dats";
  // A chain of two disks, and an image of one disk in a folder of its own
  // under the same name, whose entry gets another name.
  const DiskLayout first = smallDisk("FIRST", 0x10), second = smallDisk("SECOND", 0x20),
                   alone = smallDisk("ALONE", 0x30);
  writeFile(work.file("set.d88"), buildChain({first, second}));
  std::filesystem::create_directory(work.file("more"));
  writeFile(work.file("more/set.d88"), buildDisk(alone));
  const ProcessResult made = runInfo({"--make-dat", "My set", "set.d88", "more/set.d88"});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  writeText(work.file("my.dat"), made.out);
  for (const char* entry : {"<name>My set</name>", "<game name=\"set\">",
                            "<game name=\"set (disk 0)\">", "<game name=\"set (disk 1)\">",
                            "<game name=\"set (2)\">", "<description>set.d88 disk 1: SECOND"}) {
    EXPECT_NE(made.out.find(entry), std::string::npos) << entry << "\n" << made.out;
  }

  // As they were: the chain by its file and each disk by its bytes and its
  // content; the other by its file and its content.
  ProcessResult listed = runInfo({"--brief", "--dat", "my.dat", "set.d88", "more/set.d88"});
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_NE(listed.out.find("known as \"set\" by its file in my.dat (\"set.d88\"); \"set (disk "
                            "1)\" by its disk's bytes in my.dat (\"set.d88 disk 1: SECOND\"); "
                            "\"set (disk 1)\" by its content in my.dat"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("known as \"set (2)\" by its file in my.dat (\"set.d88: ALONE\"); "
                            "\"set (2)\" by its content in my.dat"),
            std::string::npos)
      << listed.out;

  // Renamed and write-protected: only the content is known.
  DiskLayout renamed = second;
  renamed.name = "RENAMED";
  Bytes chain = buildChain({first, renamed});
  chain[buildDisk(first).size() + d88::format::kWriteProtectOffset] = 0x10;
  writeFile(work.file("set.d88"), chain);
  const Json document = Json::parse(runInfo({"--json", "--dat", "my.dat", "set.d88"}).out);
  EXPECT_EQ(document["known"], Json::array());
  ASSERT_EQ(document["disks"].size(), 2u);
  EXPECT_EQ(document["disks"][0]["known"].size(), 2u);  // its bytes are as they were
  ASSERT_EQ(document["disks"][1]["known"].size(), 1u);
  EXPECT_EQ(document["disks"][1]["known"][0]["match"], "content");
  EXPECT_EQ(document["disks"][1]["known"][0]["name"], "set (disk 1)");
}

TEST_F(Dats, ADatThatCantBeReadIsSaidSoAndNothingIsListed) {
  const DatCase cases[] = {
      {"no dat", "hello", "it is not a dat file", false},
      {"another XML document", "<html><body/></html>", "its XML document is <html>", true},
      {"XML cut short", "<datafile><game name=\"x\">", "it is not well-formed XML", true},
      {"XML nested too deep", nested(40), "nest more than 32 deep", true},
      {"a ClrMamePro block left open", "game ( name x rom ( name y size 1 )",
       "it ends inside the block game", false},
      {"a ClrMamePro key without a value", "game ( name )",
       "the key name of the block game has no value", false},
  };
  writeFile(imagePath, buildDisk(smallDisk("X", 1)));
  for (const DatCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xml && !kXmlReadable) continue;
    writeText(work.file("bad.dat"), c.dat);
    const ProcessResult result = runInfo({"--dat", "bad.dat", "image.d88"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("d88info: the dat bad.dat can't be read: "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
  }
  const ProcessResult missing = runInfo({"--dat", "missing.dat", "image.d88"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_NE(missing.err.find("d88info: cannot open the dat missing.dat: "), std::string::npos);
}

}  // namespace
