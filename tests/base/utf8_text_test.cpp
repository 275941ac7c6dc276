/*
 * Checks UTF-8 validation and the trimming of Unicode white space, including how the trim treats
 * bytes that are not valid UTF-8.
 */
#include "base/utf8_text.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(Utf8TextTest, Validity) {
  struct Case {
    const char* name;
    std::string_view text;
    bool valid;
  };
  // The refused sequences have plausible lead bytes but bad values: C0 AF spells 0x2F in two bytes
  // where one is enough, ED A0 80 gives U+D800, and F4 90 80 80 gives 0x110000, one past the
  // limit.
  const Case cases[] = {
      {"ASCII", "plain", true},
      {"two-byte", "\xC3\xA9", true},
      {"three-byte", "\xE2\x80\xBA", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"stray continuation", "\x80", false},
      {"truncated", "\xE2\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"invalid lead", "\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
}

TEST(Utf8TextTest, TrimsUnicodeWhiteSpace) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view trimmed;
  };
  // Some literals are split because a hex escape takes in every hex digit after it, so a following
  // a, b or c would join the escape.
  const Case cases[] = {
      {"ASCII blanks", " \t\r\n abc \n", "abc"},
      {"ideographic space and no-break space",
       "\xE3\x80\x80"
       "abc\xC2\xA0",
       "abc"},
      {"next line and line separator",
       "\xC2\x85"
       "a b\xE2\x80\xA8",
       "a b"},
      {"only white space", " \xE3\x80\x80 ", ""},
      {"zero width space is not white space",
       "\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},
      {"invalid bytes stop the trim", " \xFF a \xC3", "\xFF a \xC3"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.name;
}

}  // namespace
}  // namespace brovanthe
