#include "lha_archive.h"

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
