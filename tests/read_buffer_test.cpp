#include "d88/read_buffer.h"

#include <gtest/gtest.h>

#include <istream>
#include <random>

#include "d88_builder.h"
#include "temp_dir.h"

namespace {

// Random absolute seeks, forward skips and reads of every length, checked
// against the bytes, from a file and from memory: the block must never serve stale or shifted data,
// whichever way a seek lands relative to it and to the end of the file.
TEST(ReadBufferTest, ServesTheFileBytesWhereverSeeksLand) {
  std::mt19937 random(1988);
  Bytes file(3 * d88::ReadBuffer::kBlockSize + 1234);
  for (std::uint8_t& byte : file) byte = static_cast<std::uint8_t>(random());
  TempDir dir;
  writeFile(dir.file("data"), file);

  // A file is read a block at a time; memory is read in place.
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "memory" : "file");
    d88::ReadBuffer buffer;
    if (inMemory) {
      buffer.open(d88::memorySource(file.data(), file.size()));
    } else {
      ASSERT_TRUE(buffer.open(dir.file("data").c_str()));
    }
    std::istream stream(&buffer);
    const auto size = static_cast<std::int64_t>(file.size());
    std::int64_t position = 0;
    Bytes dest(2 * d88::ReadBuffer::kBlockSize);
    for (int step = 0; step < 5000; ++step) {
      SCOPED_TRACE(step);
      stream.clear();
      switch (random() % 3) {
        case 0:
          position = std::uniform_int_distribution<std::int64_t>(0, size + 100)(random);
          ASSERT_TRUE(stream.seekg(position));
          break;
        case 1: {
          const int skip = std::uniform_int_distribution<int>(0, 5000)(random);
          ASSERT_TRUE(stream.seekg(skip, std::ios::cur));
          position += skip;
          break;
        }
        default: {
          const int count =
              std::uniform_int_distribution<int>(0, 2 * d88::ReadBuffer::kBlockSize)(random);
          stream.read(reinterpret_cast<char*>(dest.data()), count);
          const std::int64_t expected = std::clamp<std::int64_t>(size - position, 0, count);
          ASSERT_EQ(stream.gcount(), expected);
          ASSERT_TRUE(std::equal(dest.begin(), dest.begin() + expected, file.begin() + position));
          if (expected < count) {
            ASSERT_TRUE(stream.eof());
          }
          position += expected;
          break;
        }
      }
      stream.clear();
      ASSERT_EQ(static_cast<std::int64_t>(stream.tellg()), position);
    }
  }
}

TEST(ReadBufferTest, RefusesWhatCannotBeOpened) {
  TempDir dir;
  d88::ReadBuffer buffer;
  EXPECT_FALSE(buffer.open(dir.file("missing").c_str()));
  EXPECT_FALSE(buffer.isOpen());
  std::istream stream(&buffer);
  EXPECT_FALSE(stream.seekg(0));
  char byte;
  EXPECT_FALSE(stream.read(&byte, 1));
}

}  // namespace
