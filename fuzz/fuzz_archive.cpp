// libFuzzer target: takes the input as an archive or a compressed file in
// memory and writes d88info's JSON listing of its members. Every document
// must parse; each image member the reader gives must be named as one or
// begin with a header that is plausible for the bytes it was read with (the
// one rule, whether the member's size was known at its header or not), and
// be within the member limit; nothing may follow damage or a bound;
// and the listing must hold a document for each member and each finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "archive/image_archive.h"
#include "contract.h"
#include "d88/file_signature.h"
#include "info/archive_listing.h"

// A decompressor refused the memory its input asks for (over the reading's
// address-space bound) sees malloc fail, which the reader reports; under
// AddressSanitizer that failure is to be returned, not taken for a fault.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using Json = nlohmann::json;

// Small limits, so that a member or an archive that inflates far is caught
// quickly.
constexpr std::size_t kFuzzMemberLimit = std::size_t{1} << 20;
constexpr std::uint64_t kFuzzDecompressedLimit = std::uint64_t{8} << 20;

const d88::FileSignature kZip = {"a ZIP archive", true};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libarchive stays mapped from the first input on, so this loads it once.
  const ArchiveLibrary library;
  require(library.loaded(), "libarchive is loaded");
  // The members as the reader gives them.
  ImageArchive members(library);
  members.setMemberLimit(kFuzzMemberLimit);
  members.setDecompressedLimit(kFuzzDecompressedLimit);
  members.openMemory(data, size, "fuzz.zip");
  int images = 0;
  int problems = 0;
  int skipped = 0;
  bool ended = false;  // the reading was ended by damage or a bound
  ArchiveMember member;
  for (MemberRead read = members.next(&member); read != MemberRead::kEnd;
       read = members.next(&member)) {
    if (read == MemberRead::kImage) {
      ++images;
      require(member.bytes.size() <= kFuzzMemberLimit, "an image within the limit");
      require(hasImageExtension(member.name) ||
                  memberIsImage(member.bytes.data(), member.bytes.size(), nullptr),
              "an image is named as one or is one by the rule for files");
    } else {
      require(member.bytes.empty(), "only an image's bytes are kept");
      if (read == MemberRead::kSkipped) {
        ++skipped;
      } else {
        ++problems;
      }
    }
    if (read == MemberRead::kDamaged || read == MemberRead::kMemoryBound) {
      require(!members.damage().empty(), "damage says what it is");
    }
    require(!ended, "nothing follows damage or a bound");
    ended = read == MemberRead::kDamaged || read == MemberRead::kMemoryBound ||
            read == MemberRead::kBytesBound;
  }

  // The same members listed as JSON, one document per line.
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  require(out != nullptr, "a memory stream");
  ImageArchive archive(library);
  archive.setMemberLimit(kFuzzMemberLimit);
  archive.setDecompressedLimit(kFuzzDecompressedLimit);
  archive.openMemory(data, size, "fuzz.zip");
  ListingOptions options;
  options.json = true;
  options.brief = true;
  ImageOutcome outcome;
  int error = 0;
  require(writeArchiveListing(out, archive, kZip, "fuzz.zip", options, &outcome, &error),
          "the listing is written");
  std::fclose(out);
  std::istringstream lines(std::string(text, length));
  std::free(text);
  int documents = 0;
  for (std::string line; std::getline(lines, line); ++documents) {
    const Json document = Json::parse(line);  // throws, and aborts, if broken
    require(document.at("image") == "fuzz.zip", "the archive's path");
    require(document.contains("member") || document.at("diskCount") == 0,
            "a listed image is a member");
  }
  const int given = images + problems + skipped;
  require(documents == (given > 0 ? given : 1),
          "a document per member and per finding, one for an empty archive");
  require(outcome.findings >= problems, "the archive's findings counted");
  return 0;
}
