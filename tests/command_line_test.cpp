// d88cut's command line as a script gives it: an argument that is empty
// (an unset $IMG) or of one character is an image's name like any other,
// never an option, and reaches the open as given, on Windows too, where
// the arguments are read again from the wide command line.

#include <gtest/gtest.h>

#include <string>

#include "d88cut_harness.h"

namespace {

class CommandLineTest : public D88cutTest {};

TEST_F(CommandLineTest, EmptyAndOneCharacterArgumentsAreImageNames) {
  for (const std::string name : {"", "x"}) {
    SCOPED_TRACE("\"" + name + "\"");
    const ProcessResult result = run({name});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    const std::string error = kOpenError + "cannot open " + name + ": ";
    EXPECT_EQ(result.err.substr(0, error.size()), error);
    EXPECT_EQ(workFiles(), std::set<std::string>{});
  }
}

}  // namespace
