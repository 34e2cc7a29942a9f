// d88info tells that an image changed while it was read by its size and
// time, taken by its name before and after: the name must reach the file
// whatever script it is in. Under Wine the suite runs once per locale, as
// unicode_names_test does, so that each name lies outside the ANSI code page
// in one of them; a name taken in that code page would reach no file, and
// both stamps would be unknown and alike, so that no change was told.

#include "info/file_stamp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "d88_builder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(FileStampTest, NamesInAnyScriptAreStampedAndTheirChangesSeen) {
  const TempDir work;
  for (const char* name : {"plain.d88", "ウルティマ.d88", "울티마 IV.d88",
                           "Ultima Quatrième Édition ç.d88", "🎮 Ultima.d88"}) {
    SCOPED_TRACE(name);
    const std::string path = work.file(name);
    writeFile(path, Bytes(1000, 0xE5));
    const FileStamp before = fileStamp(path.c_str());
    EXPECT_TRUE(before.known);
    EXPECT_EQ(before.size, 1000u);
    EXPECT_TRUE(fileStamp(path.c_str()) == before);
    writeFile(path, Bytes(1001, 0xE5));
    EXPECT_FALSE(fileStamp(path.c_str()) == before);
    fs::remove(fs::u8path(path));
    EXPECT_FALSE(fileStamp(path.c_str()).known);
  }
}

}  // namespace
