/*
 * Checks, case by case, how quoted_literal turns text into a quoted literal for the boot script,
 * including control characters, markup and ill-formed UTF-8.
 */
#include "pages/quoted_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace brovanthe::pages {
namespace {

TEST(QuotedLiteral, EscapesWhatCouldBreakTheScript) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Some inputs are split into adjacent literals so that the compiler does not read "\01" or
  // "\xffb" as one escape. A NUL before a digit takes the braced form for the same reason. The
  // cut-short sequence has two bytes and yields two replacement characters.
  const Case cases[] = {
      {"plain origin", "http://127.0.0.1:8787", R"("http://127.0.0.1:8787")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"tab, return, line feed", "a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {"NUL alone", std::string("a\0b", 3), R"("a\0b")"},
      {"NUL before a digit is not an octal escape",
       std::string("a\0"
                   "1",
                   3),
       R"("a\u{0}1")"},
      {"other controls", "\x1b[\x7f", R"("\u{1b}[\u{7f}")"},
      {"C1 control", "\u0085", R"("\u{85}")"},
      {"non-ASCII letters stay", "窗口 é", "\"窗口 é\""},
      {"line separator", "a\u2028b", R"("a\u{2028}b")"},
      {"byte-order mark", "\ufeff", R"("\u{feff}")"},
      {"closing script tag", "</script><b>", R"("\u{3c}/script>\u{3c}b>")"},
      {"ill-formed UTF-8",
       "a\xff"
       "b",
       "\"a\uFFFDb\""},
      {"cut-short sequence", "a\xe7\xaa", "\"a\uFFFD\uFFFD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_literal(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace brovanthe::pages
