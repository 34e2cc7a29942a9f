// Tests that escapedText() escapes the characters that change how a name is
// shown without being seen: the bidirectional controls, which can make
// "evil\u202Egpj.d88" read as "evild88.jpg", and the other invisible format
// characters; and that the visible characters around them stay as they are.

#include <gtest/gtest.h>

#include <string>

#include "text/escaped_text.h"

namespace {

struct Case {
  const char* what;
  std::string bytes;
  std::string shown;
};

TEST(InvisibleFormatTest, BidirectionalAndInvisibleFormatCharactersAreEscaped) {
  const Case cases[] = {
      {"right-to-left override",
       "a\xE2\x80\xAE"
       "z",
       "a\\xE2\\x80\\xAEz"},
      {"left-to-right embedding", "\xE2\x80\xAA", "\\xE2\\x80\\xAA"},
      {"pop directional formatting", "\xE2\x80\xAC", "\\xE2\\x80\\xAC"},
      {"left-to-right isolate", "\xE2\x81\xA6", "\\xE2\\x81\\xA6"},
      {"pop directional isolate", "\xE2\x81\xA9", "\\xE2\\x81\\xA9"},
      {"right-to-left mark", "\xE2\x80\x8F", "\\xE2\\x80\\x8F"},
      {"Arabic letter mark", "\xD8\x9C", "\\xD8\\x9C"},
      {"zero-width space", "\xE2\x80\x8B", "\\xE2\\x80\\x8B"},
      {"zero-width joiner", "\xE2\x80\x8D", "\\xE2\\x80\\x8D"},
      {"line separator", "\xE2\x80\xA8", "\\xE2\\x80\\xA8"},
      {"word joiner", "\xE2\x81\xA0", "\\xE2\\x81\\xA0"},
      {"byte-order mark", "\xEF\xBB\xBF", "\\xEF\\xBB\\xBF"},
      {"soft hyphen", "\xC2\xAD", "\\xC2\\xAD"},
      {"interlinear annotation anchor", "\xEF\xBF\xB9", "\\xEF\\xBF\\xB9"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedText(c.bytes), c.shown) << c.what;
}

TEST(InvisibleFormatTest, VisibleNeighboursOfTheRangesStayAsTheyAre) {
  const Case cases[] = {
      {"hyphen U+2010, after the marks", "\xE2\x80\x90", "\xE2\x80\x90"},
      {"narrow no-break space U+202F, after the overrides", "\xE2\x80\xAF", "\xE2\x80\xAF"},
      {"en quad U+2000", "\xE2\x80\x80", "\xE2\x80\x80"},
      {"superscript zero U+2070, after the deprecated formats", "\xE2\x81\xB0", "\xE2\x81\xB0"},
      {"Arabic comma U+060C", "\xD8\x8C", "\xD8\x8C"},
      {"the no-break space U+00A0", "\xC2\xA0", "\xC2\xA0"},
      {"a kana name", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.d88",
       "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.d88"},
      {"replacement character U+FFFD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedText(c.bytes), c.shown) << c.what;
}

}  // namespace
