// The progress line of d88info: when it shows, what it says, and that it is
// cleared. The timing is given, so that the tests don't wait.

#include "info/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "temp_dir.h"

namespace {

// Everything written to `file` since it was opened.
std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) text += static_cast<char>(ch);
  return text;
}

TEST(ProgressTest, ShowsOnATerminalAfterTheDelayAndIsCleared) {
  using std::chrono::hours;
  const struct {
    const char* label;
    bool terminal;
    std::size_t total;
    std::chrono::steady_clock::duration delay;
    std::string expected;
  } cases[] = {
      {"a terminal", true, 3, hours(0), "\rd88info: 0 of 3 images\rd88info: 2 of 3 images\r\x1b[K"},
      {"not a terminal", false, 3, hours(0), ""},
      {"one image", true, 1, hours(0), ""},
      {"before the delay", true, 3, hours(1), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TempDir dir;
    std::FILE* file = std::fopen(dir.file("stderr").c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    {
      Progress progress(file, c.total, c.terminal, c.delay);
      progress.update(0);
      progress.update(2);
      progress.update(3);  // all done: nothing to show
      progress.clear();
      progress.clear();  // nothing shown: nothing to clear
    }
    EXPECT_EQ(contents(file), c.expected);
    std::fclose(file);
  }
}

}  // namespace
