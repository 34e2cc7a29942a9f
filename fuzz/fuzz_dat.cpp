// Dat files of any bytes: readDat() reads them or says why not, never
// crashes; what it reads holds hashes of their kinds only, and the index
// made of it knows each entry by the content fingerprints it carries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "contract.h"
#include "inspect/dat_file.h"
#include "inspect/identify.h"

namespace {

bool isHash(const std::string& hash, std::size_t digits) {
  return hash.empty() ||
         (hash.size() == digits && hash.find_first_not_of("0123456789abcdef") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DatFile dat;
  std::string why;
  const bool read =
      readDat(std::string_view(reinterpret_cast<const char*>(data), size), &dat, &why);
  require(read == why.empty(), "a dat is read, or refused with the reason");
  if (!read) return 0;
  require(dat.form == "logiqx" || dat.form == "software-list" || dat.form == "clrmamepro",
          "a dat read is of one of the three forms");
  for (const DatEntry& entry : dat.entries) {
    for (const DatRom& rom : entry.roms) {
      require(isHash(rom.crc32, 8) && isHash(rom.md5, 32) && isHash(rom.sha1, 40),
              "a rom's hashes are lower-case hex of their lengths, or none");
      require(!rom.size || *rom.size >= 0, "a rom's size is not negative");
    }
    for (const std::string& content : entry.contentSha256) {
      require(isHash(content, 64) && !content.empty(), "a content fingerprint is 64 hex digits");
    }
  }
  dat.path = "fuzz.dat";
  const DatIndex index({dat});
  for (const DatEntry& entry : dat.entries) {
    for (const std::string& content : entry.contentSha256) {
      bool found = false;
      for (const KnownAs& known : index.knownContent(content)) found |= known.name == entry.name;
      require(found, "an entry is known by the content it carries");
    }
  }
  return 0;
}
