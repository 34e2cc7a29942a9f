// How names and paths are shown: every byte that a terminal could take as a
// control (C0, DEL, the C1 range U+0080..U+009F) and every byte that is no
// UTF-8 (up to the edge of Unicode, U+10FFFF) is escaped, so that the text
// forms can't drive the terminal and JSON, which takes the escaped form of a
// name that isn't UTF-8, stays valid UTF-8. The edges of each range are
// checked on both sides, through every form that shows a name.

#include <gtest/gtest.h>

#include <string>

#include "info/listing.h"
#include "text/escaped_text.h"

namespace {

struct EscapeCase {
  const char* what;
  std::string bytes;
  std::string shown;
  bool utf8;  // whether the bytes are UTF-8 throughout
};

const EscapeCase kEscapeCases[] = {
    {"the last C0 control", "a\x1F", "a\\x1F", true},
    {"the space after it", "a ", "a ", true},
    {"the last ASCII character", "a~", "a~", true},
    {"DEL", "a\x7F", "a\\x7F", true},
    {"the first C1 control", "a\xC2\x80", "a\\xC2\\x80", true},
    {"the last C1 control", "a\xC2\x9F", "a\\xC2\\x9F", true},
    {"the no-break space after them", "a\xC2\xA0", "a\xC2\xA0", true},
    {"U+10FFFF, the last code point", "a\xF4\x8F\xBF\xBF", "a\xF4\x8F\xBF\xBF", true},
    {"the first byte string past U+10FFFF", "a\xF4\x90\x80\x80", "a\\xF4\\x90\\x80\\x80", false},
    {"the last byte string past U+10FFFF", "a\xF4\xBF\xBF\xBF", "a\\xF4\\xBF\\xBF\\xBF", false},
    {"a lead byte past F4", "a\xF5\x80\x80\x80", "a\\xF5\\x80\\x80\\x80", false},
};

TEST(EscapingTest, ControlsAndBytesPastUnicodeAreEscapedInNamesAndPaths) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(escapedText(c.bytes), c.shown);
    // No backslash in these: a path is shown as a name is on every platform.
    EXPECT_EQ(escapedPath(c.bytes), c.shown);
    EXPECT_TRUE(isValidUtf8(escapedText(c.bytes)));
    // JSON holds a name that is UTF-8 as it is (escaping its controls its own
    // way) and shows any other as here.
    EXPECT_EQ(isValidUtf8(c.bytes), c.utf8);
  }
}

// A member of an archive that is no image is named on the terminal as every
// other name is.
TEST(EscapingTest, SkippedMemberIsShownEscaped) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.what);
    ListingOptions options;
    options.member = c.bytes;
    EXPECT_EQ(skippedMemberText("disks.zip", "not a D88 image", options),
              "disks.zip: skipped: " + c.shown + " (not a D88 image)\n");
    options.brief = true;
    EXPECT_EQ(skippedMemberText("disks.zip", "not a D88 image", options),
              "disks.zip: skipped: " + c.shown + " (not a D88 image)\n");
    options.brief = false;
    options.json = true;
    EXPECT_TRUE(isValidUtf8(skippedMemberText("disks.zip", "not a D88 image", options)));
  }
}

}  // namespace
