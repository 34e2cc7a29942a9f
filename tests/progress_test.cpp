// The progress line of d88info: when it shows, what it says, and that it is
// cleared. The times are given, so that the tests neither wait nor read a
// clock.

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
  using std::chrono::seconds;
  using Clock = std::chrono::steady_clock;
  const Clock::duration tick(1);  // the clock's finest step
  const struct {
    const char* label;
    bool terminal;
    std::size_t total;
    Clock::duration delay;
    Clock::duration firstUpdate, secondUpdate;  // after the start
    std::string expected;
  } cases[] = {
      {"a terminal, no delay", true, 3, seconds(0), seconds(0), seconds(0),
       "\rd88info: 0 of 3 images\rd88info: 2 of 3 images\r\x1b[K"},
      {"not a terminal", false, 3, seconds(0), seconds(5), seconds(5), ""},
      {"one image", true, 1, seconds(0), seconds(5), seconds(5), ""},
      {"before the delay", true, 3, seconds(1), seconds(1) - tick, seconds(1) - tick, ""},
      {"from the delay on", true, 3, seconds(1), seconds(1) - tick, seconds(1),
       "\rd88info: 2 of 3 images\r\x1b[K"},
      // Once shown, it goes on showing, whatever the time says.
      {"shown stays shown", true, 3, seconds(1), seconds(2), seconds(0),
       "\rd88info: 0 of 3 images\rd88info: 2 of 3 images\r\x1b[K"},
  };
  const Clock::time_point start = Clock::time_point() + seconds(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TempDir dir;
    std::FILE* file = std::fopen(dir.file("stderr").c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    {
      Progress progress(file, c.total, c.terminal, start, c.delay);
      progress.update(0, start + c.firstUpdate);
      progress.update(2, start + c.secondUpdate);
      progress.update(3, start + c.secondUpdate);  // all done: nothing to show
      progress.clear();
      progress.clear();  // nothing shown: nothing to clear
    }
    EXPECT_EQ(contents(file), c.expected);
    std::fclose(file);
  }
}

}  // namespace
