// make_corpus DIR: writes the fuzzer's seed images into DIR: a system disk
// that holds only the tracks the extraction plan reads, a chain of it with a
// disk that isn't one, a scrambled copy, and copies cut short or with
// damaged header fields, a disk whose tracks share some records; into
// DIR/archive, an LHA archive of the system disk; into DIR/search, the sector
// search target's records of colliding identifiers; into DIR/file_systems,
// the file system target's inputs: the start of a 360 KB FAT12 disk holding
// a file and a folder, and the system tracks of an F-BASIC and an N88-BASIC
// disk holding a file each; into DIR/dat, a dat of each form the dat target
// reads.

#include <cstdio>
#include <iterator>
#include <set>
#include <string>

#include "d88_builder.h"
#include "lha_archive.h"

namespace {

// The sample system disk reduced to the tracks that d88cut reads, so that a
// seed stays small enough for the fuzzer to mutate quickly.
DiskLayout compactSystemDisk(bool scrambled) {
  const std::set<int> needed = {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 51, 61, 62, 63};
  DiskLayout disk = sampleSystemDisk(scrambled);
  for (auto track = disk.tracks.begin(); track != disk.tracks.end();) {
    track = needed.count(track->first) ? std::next(track) : disk.tracks.erase(track);
  }
  return disk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s DIR\n", argc > 0 ? argv[0] : "make_corpus");
    return 2;
  }
  const std::string dir = argv[1];
  const Bytes system = buildDisk(compactSystemDisk(false));
  DiskLayout other;
  other.name = "DATA";
  other.tracks[0] = {SectorRecord{0, 0, 1, 1, Bytes(256, 0xE5), {}, {}}};

  writeFile(dir + "/system.d88", system);
  writeFile(dir + "/scrambled.d88", buildDisk(compactSystemDisk(true)));
  writeFile(dir + "/chain.d88", buildChain({other, compactSystemDisk(false)}));
  for (std::size_t length : {std::size_t{700}, system.size() / 3, system.size() - 100}) {
    writeFile(dir + "/cut-" + std::to_string(length) + ".d88",
              Bytes(system.begin(), system.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  Bytes zeroSize = system;
  putFixed32(zeroSize, kDiskSizeField, 0);
  writeFile(dir + "/size-0.d88", zeroSize);
  Bytes bigCount = system;
  putFixed16(bigCount, getFixed32(system, kTrackTableField) + kSectorCountField, 0x1000);
  writeFile(dir + "/count-4096.d88", bigCount);

  // Tracks whose walks share some of their records: one starts inside
  // another's, and one starts inside a record's data, whose walk joins the
  // track it lies in. The records are small, so that the fuzzer mutates them
  // quickly.
  DiskLayout overlapping = overlappingTracksDisk();
  for (auto& [track, records] : overlapping.tracks) {
    for (SectorRecord& record : records) record.data.resize(16);
  }
  constexpr int kHeader = d88::format::kDiskHeaderSize;
  constexpr int kRecord = d88::format::kSectorHeaderSize;
  overlapping.trackOffsetOverrides[1] = kHeader + 2 * (kRecord + 16);
  overlapping.trackOffsetOverrides[3] = kHeader + kRecord;
  writeFile(dir + "/overlapping.d88", buildDisk(overlapping));
  // Tracks that start at one record after another, whose walks of 20 each
  // pass the starts and ends of the others: walks of many stretches.
  writeFile(dir + "/nested.d88", buildDisk(nestedWalksDisk(40, 20)));

  // fuzz_d88info: an option byte, then a disk of a few records: the
  // boot sector, one of PROG's, a deleted and a short one.
  DiskLayout small;
  small.tracks[0] = compactSystemDisk(false).tracks[0];
  small.tracks[0].resize(2);
  small.tracks[4] = {SectorRecord{2, 0, 1, 1, Bytes(256, 0x44), {}, {}},
                     SectorRecord{2, 0, 2, 1, Bytes(100, 0x45), {}, {}, 0, 0x10, 0xB0}};
  const Bytes smallDisk = buildDisk(small);
  for (const int options : {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x08, 0x10, 0x12}) {
    Bytes seed = {static_cast<std::uint8_t>(options)};
    seed.insert(seed.end(), smallDisk.begin(), smallDisk.end());
    writeFile(dir + "/forms-" + std::to_string(options) + ".bin", seed);
  }
  // The nested walks listed in brief with the map, so that the page's map
  // of walks of many stretches is checked.
  Bytes nested = {0x0C};
  const Bytes nestedDisk = buildDisk(nestedWalksDisk(40, 20));
  nested.insert(nested.end(), nestedDisk.begin(), nestedDisk.end());
  writeFile(dir + "/forms-nested-12.bin", nested);
  // fuzz_sector_search: 4,000 records of multiples of 85,229, each fifth a
  // copy of the one before it, tracks starting at records 0, 1, 100 and
  // 3,999, and searches for records spread over them.
  Bytes search = {0x9F, 0x0F};
  for (int index = 0; index < 4000; ++index) {
    if (index % 5 == 4) {
      search.insert(search.end(), {3, 0});
    } else {
      search.insert(search.end(),
                    {1, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)});
    }
  }
  search.insert(search.end(), {3, 0, 0, 1, 0, 100, 0, 0x9F, 0x0F});
  for (int index = 0; index < 4000; index += 37) {
    search.insert(search.end(),
                  {static_cast<std::uint8_t>(index % 4), static_cast<std::uint8_t>(index),
                   static_cast<std::uint8_t>(index >> 8)});
  }
  writeFile(dir + "/search/collisions.bin", search);
  // An LHA archive, which no tool on the machine writes, for the archive
  // target; fuzz/run makes the other kinds.
  writeFile(dir + "/archive/system.lzh",
            storedLhaArchive({{"SYSTEM.D88", system}, {"readme.txt", Bytes(40, 'r')}}));
  // A 360 KB FAT12 disk as MS-DOS formats it (512-byte sectors, 2 per
  // cluster, two FATs of 2 sectors at sectors 1 and 3, 112 root entries in
  // sectors 5..11, cluster 2 at sector 12), cut after its first file's data:
  // a folder GAMES at cluster 2 and a file RUN.BAS of 1,500 bytes at
  // clusters 3 and 4.
  BpbFields fat12;
  fat12.totalSectors = 720;
  fat12.media = 0xFD;
  fat12.sectorsPerFat = 2;
  Bytes disk = msxDosImage(360 * 1024, fat12, 0x00);
  for (const std::size_t fat : {1 * 512, 3 * 512}) {
    const std::uint8_t entries[] = {0xFD, 0xFF, 0xFF, 0xFF, 0x4F, 0x00, 0xFF, 0x0F};
    std::copy(std::begin(entries), std::end(entries), disk.begin() + static_cast<long>(fat));
  }
  const auto entry = [&](std::size_t at, const char* name11, std::uint8_t attributes,
                         std::uint16_t cluster, std::uint32_t size) {
    std::copy(name11, name11 + 11, disk.begin() + static_cast<long>(at));
    disk[at + 0x0B] = attributes;
    putFixed16(disk, at + 0x1A, cluster);
    putFixed32(disk, at + 0x1C, size);
  };
  entry(5 * 512, "GAMES      ", 0x10, 2, 0);
  entry(5 * 512 + 32, "RUN     BAS", 0x20, 3, 1500);
  entry(12 * 512, ".          ", 0x10, 2, 0);
  entry(12 * 512 + 64, "INNER   TXT", 0x20, 4, 10);
  disk.resize(16 * 512);
  disk.insert(disk.begin(), 0x00);  // the target's FAT12 disk
  writeFile(dir + "/file_systems/fat12.bin", disk);

  // F-BASIC: tracks 2 and 3, the table in record 1 (0x00, four 0xFF, then
  // a byte per cluster: cluster 0 goes on to 1, which ends the chain with
  // 3 sectors used, 0xC2), the directory from record 4 (GAME, machine code,
  // binary, from cluster 0).
  Bytes fBasic(1 + 2 * 16 * 256, 0xFF);
  fBasic[0] = 0x01;
  const std::uint8_t fBasicTable[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xC2};
  std::copy(std::begin(fBasicTable), std::end(fBasicTable), fBasic.begin() + 1);
  const char fBasicEntry[] = "GAME    \0\0\0\x02\0\0\0";
  std::copy(fBasicEntry, fBasicEntry + 16, fBasic.begin() + 1 + 3 * 256);
  writeFile(dir + "/file_systems/f-basic.bin", fBasic);

  // N88-BASIC: track 37, the directory in records 1..12 (GAME.BAS,
  // tokenized BASIC, from cluster 0), the tables in 14..16 (cluster 0 goes
  // on to 1, which ends with 2 sectors used, 0xC2; 74 and 75, this track,
  // kept for the system).
  Bytes n88(1 + 16 * 256, 0xFF);
  n88[0] = 0x02;
  const char n88Entry[] = "GAME  BAS\x80\0";
  std::copy(n88Entry, n88Entry + 11, n88.begin() + 1);
  for (const int record : {14, 15, 16}) {
    const std::size_t table = 1 + (record - 1) * 256;
    n88[table] = 0x01;
    n88[table + 1] = 0xC2;
    n88[table + 74] = n88[table + 75] = 0xFE;
  }
  writeFile(dir + "/file_systems/n88-basic.bin", n88);

  // Dats: a Logiqx entry with its content fingerprint, a software list's
  // disk in a part's data area, a ClrMamePro entry.
  const std::string dats[][2] = {
      {"logiqx.dat",
       "<?xml version=\"1.0\"?>\n<datafile><header><name>Set</name></header>\n"
       "<game name=\"Game\"><comment>content-sha256 "
       "13f1731122951fd69b5c5159219b197d7df21d72919ab4b332ccebb0f4377f7c</comment>"
       "<description>Game &amp; more</description><rom name=\"g.d88\" size=\"7760\" "
       "crc=\"d8d19dc5\" md5=\"2d50139571b059189ea53325231ecbbe\" "
       "sha1=\"47595d365a434b9299194423105948e4e992fd10\"/></game></datafile>\n"},
      {"softlist.xml",
       "<softwarelist name=\"x1_flop\"><software name=\"game\"><description>Game</description>"
       "<part name=\"flop1\" interface=\"floppy_5_25\"><dataarea name=\"flop\" size=\"7760\">"
       "<rom name=\"g.d88\" size=\"7760\" crc=\"d8d19dc5\" "
       "sha1=\"47595d365a434b9299194423105948e4e992fd10\"/></dataarea></part></software>"
       "</softwarelist>\n"},
      {"cmpro.dat",
       "clrmamepro ( name \"Set\" )\ngame ( name \"Game\" description \"Game (1985)\" "
       "comment \"content-sha256 "
       "13f1731122951fd69b5c5159219b197d7df21d72919ab4b332ccebb0f4377f7c\"\n"
       "\trom ( name g.d88 size 7760 crc D8D19DC5 ) )\n"}};
  for (const auto& [name, text] : dats) {
    writeFile(dir + "/dat/" + name, Bytes(text.begin(), text.end()));
  }
  return 0;
}
