// Where an archive's damage is placed in its sentence: in the member whose
// data it cut short, or after the last member read when the next member's
// header is what it cut. LHA archives, built byte by byte, cut at each.

#include <gtest/gtest.h>

#include <string>

#include "archive/image_archive.h"
#include "d88_builder.h"
#include "lha_archive.h"

namespace {

TEST(ArchiveDamageWordsTest, DamageIsPlacedInOrAfterItsMember) {
  if (!archivesReadable()) GTEST_SKIP() << "this build reads no archives";
  DiskLayout layout;
  layout.tracks[0].push_back({0, 0, 1, 1, Bytes(256, 0x41), {}, {}});
  const Bytes disk = buildDisk(layout);
  const Bytes archive = storedLhaArchive({{"A.D88", disk}, {"B.D88", disk}});
  // One member's archive ends with a zero byte where the next header begins.
  const std::size_t secondHeader = storedLhaArchive({{"A.D88", disk}}).size() - 1;
  struct Case {
    const char* name;
    std::size_t cut;
    std::string place;
  };
  const Case cases[] = {
      {"in the second header", secondHeader + 10, " (after A.D88)"},
      {"in the second member's data", archive.size() - 100, " (in B.D88)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes cut(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(c.cut));
    const ArchiveLibrary library;
    ImageArchive reader(library);
    ASSERT_TRUE(reader.openMemory(cut.data(), cut.size(), "cut.lzh"));
    ArchiveMember member;
    ASSERT_EQ(reader.next(&member), MemberRead::kImage);
    EXPECT_EQ(member.name, "A.D88");
    ASSERT_EQ(reader.next(&member), MemberRead::kDamaged);
    const std::string damage = reader.damage();
    ASSERT_GE(damage.size(), c.place.size());
    EXPECT_EQ(damage.substr(damage.size() - c.place.size()), c.place) << damage;
  }
}

}  // namespace
