#include "tests/archive_builder.h"

#include <gtest/gtest.h>

#include "tests/process.h"
#include "tests/temp_dir.h"

namespace {

void append(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void appendLittle(Bytes& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// LHA's CRC-16 of the data: polynomial 0x8005, bits taken least significant
// first (so the table-free form shifts right with 0xA001), starting at 0.
std::uint16_t lhaCrc16(const Bytes& data) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

}  // namespace

const char* archiveKindName(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kZipStored:
      return "ZIP, stored";
    case ArchiveKind::kZipDeflated:
      return "ZIP, deflated";
    case ArchiveKind::kSevenZip:
      return "7-Zip";
    case ArchiveKind::kLha:
      return "LHA";
    case ArchiveKind::kTar:
      return "tar";
    case ArchiveKind::kGzip:
      return "gzip";
    case ArchiveKind::kXz:
      return "xz";
    case ArchiveKind::kBzip2:
      return "bzip2";
  }
  return "";
}

const char* archiveSuffix(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kZipStored:
    case ArchiveKind::kZipDeflated:
      return ".zip";
    case ArchiveKind::kSevenZip:
      return ".7z";
    case ArchiveKind::kLha:
      return ".lzh";
    case ArchiveKind::kTar:
      return ".tar";
    case ArchiveKind::kGzip:
      return ".gz";
    case ArchiveKind::kXz:
      return ".xz";
    case ArchiveKind::kBzip2:
      return ".bz2";
  }
  return "";
}

bool compressesOneFile(ArchiveKind kind) {
  return kind == ArchiveKind::kGzip || kind == ArchiveKind::kXz || kind == ArchiveKind::kBzip2;
}

Bytes storedLhaArchive(const std::vector<ArchiveFile>& files) {
  Bytes archive;
  for (const ArchiveFile& file : files) {
    Bytes header;
    header.push_back(0);      // 0: the header's size after these two bytes, set below
    header.push_back(0);      // 1: the sum of those bytes, modulo 256, set below
    append(header, "-lh0-");  // 2..6: stored
    appendLittle(header, static_cast<std::uint32_t>(file.bytes.size()), 4);  // 7..10: packed size
    appendLittle(header, static_cast<std::uint32_t>(file.bytes.size()), 4);  // 11..14: size
    appendLittle(header, 0x00210000, 4);  // 15..18: MS-DOS time 00:00:00, date 1980-01-01
    header.push_back(0x20);               // 19: MS-DOS attribute: archive
    header.push_back(0);                  // 20: header level 0
    header.push_back(static_cast<std::uint8_t>(file.name.size()));  // 21: name length
    append(header, file.name);                                      // 22..: the name
    appendLittle(header, lhaCrc16(file.bytes), 2);                  // the data's CRC-16
    header[0] = static_cast<std::uint8_t>(header.size() - 2);
    std::uint8_t sum = 0;
    for (std::size_t i = 2; i < header.size(); ++i)
      sum = static_cast<std::uint8_t>(sum + header[i]);
    header[1] = sum;
    archive.insert(archive.end(), header.begin(), header.end());
    archive.insert(archive.end(), file.bytes.begin(), file.bytes.end());
  }
  archive.push_back(0);  // a header size of 0 ends the archive
  return archive;
}

Bytes buildArchive(ArchiveKind kind, const std::vector<ArchiveFile>& files) {
  if (kind == ArchiveKind::kLha) return storedLhaArchive(files);
  TempDir dir;
  std::vector<std::string> names;
  for (const ArchiveFile& file : files) {
    writeFile(dir.file(file.name), file.bytes);
    names.push_back(file.name);
  }
  std::string made = std::string("archive") + archiveSuffix(kind);
  std::vector<std::string> argv;
  switch (kind) {
    case ArchiveKind::kZipStored:
      argv = {"bsdtar", "--format", "zip", "--options", "zip:compression=store", "-cf", made};
      break;
    case ArchiveKind::kZipDeflated:
      argv = {"bsdtar", "--format", "zip", "--options", "zip:compression=deflate", "-cf", made};
      break;
    case ArchiveKind::kSevenZip:
      argv = {"7z", "a", "-bd", "-bso0", "-bsp0", made};
      break;
    case ArchiveKind::kTar:
      argv = {"bsdtar", "--format", "ustar", "-cf", made};
      break;
    case ArchiveKind::kGzip:
    case ArchiveKind::kXz:
    case ArchiveKind::kBzip2: {
      EXPECT_EQ(files.size(), 1u) << "a compressed file holds one file";
      const char* tool = kind == ArchiveKind::kGzip ? "gzip"
                         : kind == ArchiveKind::kXz ? "xz"
                                                    : "bzip2";
      argv = {tool, "-k"};
      made = files.at(0).name + archiveSuffix(kind);
      break;
    }
    case ArchiveKind::kLha:
      break;
  }
  argv.insert(argv.end(), names.begin(), names.end());
  // The shell finds the tool on the PATH.
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\"", "sh"});
  const ProcessResult result = runProcess(argv, dir.path());
  EXPECT_EQ(result.exitStatus, 0) << argv[4] << ": " << result.err;
  if (result.exitStatus != 0) return {};
  return readFile(dir.file(made));
}
