/*
 * Table-driven checks of three byte-wise text helpers: trimming blanks, lower-casing and comparing
 * without case. The tables sit on the edges of what each helper may touch, so bytes just outside
 * the ASCII sets must come through unchanged.
 */
#include "base/ascii_text.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

// A text and what the function under test makes of it.
struct TextCase {
  const char* name;
  std::string_view text;
  std::string_view expected;
};

TEST(AsciiTextTest, TrimsOnlySpacesAndTabs) {
  const TextCase cases[] = {
      {"spaces and tabs at both ends", " \t application/json \t", "application/json"},
      {"inner blanks stay", "\tUpgrade,  keep-alive ", "Upgrade,  keep-alive"},
      {"only blanks", " \t\t ", ""},
      {"empty", "", ""},
      {"line breaks are not blanks", "\r\n13\r\n", "\r\n13\r\n"},
      {"no-break space is not a blank", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_blanks(c.text), c.expected) << c.name;
}

TEST(AsciiTextTest, LowerCasesOnlyAsciiLetters) {
  // In ASCII, @ and [ stand just before A and just after Z, and ` and { do the same around a to z,
  // so a range check off by one changes them.
  const TextCase cases[] = {
      {"letters and the bytes beside them", "@AZ[`az{", "@az[`az{"},
      {"a path", "C:\\Windows\\PowerShell.EXE", "c:\\windows\\powershell.exe"},
      {"UTF-8 capital A with diaeresis", "\xC3\x84", "\xC3\x84"},
      {"Latin-1 capital A with diaeresis", "\xC4", "\xC4"},
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_lowercase(c.text), c.expected) << c.name;
}

TEST(AsciiTextTest, ComparesIgnoringAsciiCaseOnly) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  // Setting bit 0x20 turns @ (0x40) into ` (0x60) and 0x84 into 0xA4, so folding by that bit alone
  // would wrongly match the last two pairs.
  const Case cases[] = {
      {"Content-Type", "content-type", true},
      {"WebSocket", "WEBSOCKET", true},
      {"", "", true},
      {"json", "json ", false},
      {"jsonx", "json", false},
      {"@", "`", false},
      {"\xC3\x84", "\xC3\xA4", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

}  // namespace
}  // namespace brovanthe
